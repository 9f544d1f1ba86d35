#!/usr/bin/env bash
# Runs the documented recipe for many machines (GNU parallel's --sshlogin),
# taken from docs/dialect.md as it stands, against an ssh server started here on
# 127.0.0.1 for the run, reached as the two hosts alpha and beta, and checks
# that every model's files and log equal those of a local run, that both
# hosts converted models and that nothing is left in the remote work folder.
# The server is stopped at the end whatever happened.
#
#   bash tools/ssh_recipe_check.sh [BUILD_DIR]     (default: build)
#
# Needs openssh-server, openssh-client, parallel and rsync (tools/deps.sh).
# As root, the server lets only root in, by the key made for the run; as
# another user, only that user. A failed check keeps its folder to look at.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-build}
case $build in /*) ;; *) build=$root/$build ;; esac
zobrix=$build/zobrix
sshd=/usr/sbin/sshd

fail() {
  echo "ssh recipe check: $*" >&2
  exit 1
}

[ -x "$zobrix" ] || fail "no zobrix in $build; build it first"
for tool in "$sshd" ssh ssh-keygen parallel rsync python3; do
  command -v "$tool" >/dev/null || fail "$tool is missing; bash tools/deps.sh installs it"
done

work=$(mktemp -d)
sshd_pid=""
made_privsep=""
passed=""
stop() {
  if [ -n "$sshd_pid" ]; then
    kill "$sshd_pid" 2>/dev/null || true
    wait "$sshd_pid" 2>/dev/null || true
  fi
  [ -n "$made_privsep" ] && rmdir "$made_privsep" 2>/dev/null
  if [ -n "$passed" ]; then
    rm -rf "$work"
  else
    echo "ssh recipe check: its files are kept in $work" >&2
  fi
}
trap stop EXIT
trap 'exit 130' INT TERM

# The recipe: the shell block of docs/dialect.md that uses --sshlogin.
recipe=$(awk '
  /^```sh$/ { inside = 1; block = ""; next }
  inside && /^```$/ { if (block ~ /--sshlogin/) { printf "%s", block; exit } inside = 0; next }
  inside { block = block $0 "\n" }' "$root/docs/dialect.md")
[ -n "$recipe" ] || fail "no shell block with --sshlogin in docs/dialect.md"
printf '%s\n' "$recipe" > "$work/recipe.sh"

# The "remote" machines: their zobrix is the build's, through a stand-in that
# notes which host ran it on which model, and their home is a folder of the
# run's (parallel's work folders go under the login folder all the same).
user=$(id -un)
mkdir -p "$work/remote-bin" "$work/remote-home" "$work/home"
cat > "$work/remote-bin/zobrix" <<EOF
#!/bin/sh
echo "\$ZOBRIX_HOST \$*" >> '$work/runs'
exec '$zobrix' "\$@"
EOF
chmod +x "$work/remote-bin/zobrix"
login_home=$(getent passwd "$user" | cut -d: -f6)

ssh-keygen -q -t ed25519 -N '' -C "zobrix check host" -f "$work/host_key"
ssh-keygen -q -t ed25519 -N '' -C "zobrix check client" -f "$work/client_key"
cp "$work/client_key.pub" "$work/authorized_keys"

# As root, sshd needs its privilege separation folder, which only the
# system's service would otherwise make.
if [ "$(id -u)" = 0 ] && [ ! -d /run/sshd ]; then
  mkdir -p /run/sshd
  made_privsep=/run/sshd
fi

# A free port: the system picks one; should another program take it before
# the server does, the server exits and another port is tried.
for attempt in 1 2 3 4 5; do
  port=$(python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')
  cat > "$work/sshd_config" <<EOF
Port $port
ListenAddress 127.0.0.1
HostKey $work/host_key
PidFile $work/sshd.pid
AuthorizedKeysFile $work/authorized_keys
PubkeyAuthentication yes
PasswordAuthentication no
KbdInteractiveAuthentication no
UsePAM no
StrictModes no
PermitRootLogin prohibit-password
AllowUsers $user
AcceptEnv ZOBRIX_HOST
SetEnv HOME=$work/remote-home PATH=$work/remote-bin:/usr/local/bin:/usr/bin:/bin
EOF
  rm -f "$work/sshd.pid"
  "$sshd" -D -f "$work/sshd_config" -E "$work/sshd.log" &
  sshd_pid=$!
  # The server writes its pid file once it listens.
  for _ in $(seq 600); do
    [ -s "$work/sshd.pid" ] || ! kill -0 "$sshd_pid" 2>/dev/null && break
    sleep 0.1
  done
  [ -s "$work/sshd.pid" ] && break
  wait "$sshd_pid" 2>/dev/null || true
  sshd_pid=""
done
[ -n "$sshd_pid" ] || fail "the ssh server did not start: $(cat "$work/sshd.log")"

cat > "$work/ssh_config" <<EOF
Host alpha
  SetEnv ZOBRIX_HOST=alpha
Host beta
  SetEnv ZOBRIX_HOST=beta
Host alpha beta
  HostName 127.0.0.1
  Port $port
  User $user
  IdentityFile $work/client_key
  IdentitiesOnly yes
  UserKnownHostsFile $work/known_hosts
  StrictHostKeyChecking yes
  BatchMode yes
  LogLevel ERROR
EOF
echo "[127.0.0.1]:$port $(cut -d' ' -f1,2 "$work/host_key.pub")" > "$work/known_hosts"
ssh -F "$work/ssh_config" alpha true || fail "cannot log in: $(cat "$work/sshd.log")"

# The models, imported ones as the recipe expects: a folder with a dot and a
# name with a blank, parts of a model, one whose faces go nowhere (a note
# on standard error), one that fails (no vertex), and one not imported,
# which the recipe must leave alone.
ex=$root/examples
mkdir -p "$work/remote/models/v1.2" "$work/remote/models/city"
cp "$ex/house.obj" "$work/remote/models/house_z.obj"
cp "$ex/tile.obj" "$work/remote/models/tile_z.obj"
cp "$ex/house.obj" "$work/remote/models/v1.2/two words_z.obj"
cp "$ex/tile.obj" "$work/remote/models/city/city_z_1.obj"
cp "$ex/house.obj" "$work/remote/models/city/city_z_2.obj"
cp "$ex/tile_standard.obj" "$work/remote/models/standard_z.obj"
printf 'g part\nf 1/ 2/ 3/\n' > "$work/remote/models/empty_z.obj"
cp "$ex/tile_standard.obj" "$work/remote/models/cow.obj"
cp -R "$work/remote" "$work/local"

# The local run, one command per model, as the recipe runs it remotely.
(
  cd "$work/local"
  find models \( -name '*_z.obj' -o -name '*_z_[0-9]*.obj' \) -print0 |
    while IFS= read -r -d '' f; do "$zobrix" "$f" > "${f%.obj}.log" 2>/dev/null || true; done
)

before=$(find "$login_home/.parallel" 2>/dev/null | sort || true)
status=0
(
  cd "$work/remote"
  export HOME="$work/home" PARALLEL_SSH="ssh -F $work/ssh_config"
  sh "$work/recipe.sh"
) > "$work/recipe.out" 2> "$work/recipe.err" || status=$?
after=$(find "$login_home/.parallel" 2>/dev/null | sort || true)

problems=0
problem() {
  echo "ssh recipe check: $*" >&2
  problems=$((problems + 1))
}
# parallel's status counts the models that failed: the one without vertices.
[ "$status" = 1 ] || problem "the recipe's status is $status, not 1 (one model fails)"
diff -r "$work/local" "$work/remote" >&2 || problem "the files differ from a local run's"
[ "$before" = "$after" ] || problem "the remote work folder was not cleaned up: $after"
runs=$(sort "$work/runs" 2>/dev/null || true)
[ "$(cut -d' ' -f2- <<< "$runs" | sort | uniq -d)" = "" ] || problem "a model converted twice: $runs"
[ "$(wc -l <<< "$runs")" = 7 ] || problem "not one run per model: $runs"
grep -q '^alpha ' <<< "$runs" || problem "alpha converted nothing"
grep -q '^beta ' <<< "$runs" || problem "beta converted nothing"
if [ "$problems" != 0 ]; then
  echo "--- the recipe's standard error:" >&2
  cat "$work/recipe.err" >&2
  exit 1
fi
passed=1
echo "ssh recipe check: 7 models over alpha and beta, their files equal a local run's; passed"
