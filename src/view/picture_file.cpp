/*
 * Sends the bytes to standard output or to a file opened by name; the write's own result is not
 * looked at, so the close decides between done and failed.
 */
#include "view/picture_file.h"

#include "io/output.h"
#include "platform/files.h"
#include "view/picture_name.h"

picture_write write_picture_file(const std::string& name, const std::string& bytes)
{
    output out;
    if (is_standard_output(name))
        output_to_descriptor(&out, stdout_descriptor_for_bytes());
    else if (!output_open(&out, name.c_str(), false))
        return picture_write::cannot_create;
    output_write_block(&out, bytes.data(), bytes.size());
    return output_close(&out) ? picture_write::done : picture_write::failed;
}
