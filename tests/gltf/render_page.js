// The page of the render test: loads one model as OBJ and as glTF, and draws
// either under the same camera, lights and material, so that the two pictures
// differ only where the files do. render.mjs calls load_models, then draw for
// each model and view, and takes a screenshot of the canvas after each.
import * as THREE from 'three';
import { OBJLoader } from 'three/addons/loaders/OBJLoader.js';
import { GLTFLoader } from 'three/addons/loaders/GLTFLoader.js';

const canvas = document.getElementById('view');
// The drawing buffer is kept so that the screenshot after draw() sees it;
// no antialiasing, so that an edge pixel is either one triangle's or the other's.
const renderer = new THREE.WebGLRenderer({ canvas, antialias: false, preserveDrawingBuffer: true });
renderer.setPixelRatio(1);
renderer.setSize(canvas.width, canvas.height, false);

// A checker whose colour runs with u (red) and v (green): a picture that is
// not the same mirrored in either direction, so a flipped or shifted UV shows.
function texture_canvas() {
  const size = 256;
  const c = document.createElement('canvas');
  c.width = size;
  c.height = size;
  const ctx = c.getContext('2d');
  const image = ctx.createImageData(size, size);
  for (let y = 0; y < size; y++) {
    for (let x = 0; x < size; x++) {
      const dark = ((x >> 5) + (y >> 5)) & 1;
      const k = dark ? 0.5 : 1.0;
      const i = 4 * (y * size + x);
      image.data[i] = Math.round(255 * k * (x / (size - 1)));
      image.data[i + 1] = Math.round(255 * k * (1 - y / (size - 1)));
      image.data[i + 2] = Math.round(255 * k * 0.5);
      image.data[i + 3] = 255;
    }
  }
  ctx.putImageData(image, 0, 0);
  return c;
}

// The same material for both but for the texture's row order: OBJ's v runs
// up the image (three's OBJLoader keeps it, so the texture is flipped), glTF's
// runs down (GLTFLoader's textures are not flipped).
function override_material(picture, flip_y) {
  const map = new THREE.CanvasTexture(picture);
  map.flipY = flip_y;
  map.colorSpace = THREE.SRGBColorSpace;
  // Both sides drawn, each lit by the normal turned to its side: the
  // example's faces are wound to face inwards, and a triangle turned round
  // shows by its light.
  return new THREE.MeshLambertMaterial({ map, side: THREE.DoubleSide });
}

function new_scene(model, material) {
  const scene = new THREE.Scene();
  scene.background = new THREE.Color(0x2a3340);
  scene.add(new THREE.AmbientLight(0xffffff, 0.4));
  // Two lights of unlike strength from unlike sides, so that each face is
  // lit far brighter on one of its sides than on the other, and a triangle
  // turned round shows even on a dark square of the checker.
  const sun = new THREE.DirectionalLight(0xffffff, 3.5);
  sun.position.set(2, 6, -4);
  scene.add(sun);
  const fill = new THREE.DirectionalLight(0xffffff, 0.8);
  fill.position.set(-3, -4, 5);
  scene.add(fill);
  model.traverse((o) => {
    if (o.isMesh) o.material = material;
  });
  scene.add(model);
  return scene;
}

// What three's OBJLoader makes up for a face that has no texture coordinates
// or normals, made up the same way for a glTF primitive without them: the
// texture's corner (0, 0) in OBJ's convention, which is (0, 1) in glTF's,
// and the flat normal of each triangle.
function fill_in_as_obj_loader(model) {
  model.traverse((o) => {
    if (!o.isMesh) return;
    if (!o.geometry.attributes.normal) {
      o.geometry = o.geometry.toNonIndexed();
      o.geometry.computeVertexNormals();
    }
    if (!o.geometry.attributes.uv) {
      const count = o.geometry.attributes.position.count;
      const uv = new Float32Array(2 * count);
      for (let i = 0; i < count; i++) uv[2 * i + 1] = 1;
      o.geometry.setAttribute('uv', new THREE.BufferAttribute(uv, 2));
    }
  });
}

function count_triangles(model) {
  let meshes = 0, triangles = 0;
  model.traverse((o) => {
    if (!o.isMesh) return;
    meshes++;
    const g = o.geometry;
    triangles += (g.index ? g.index.count : g.attributes.position.count) / 3;
  });
  return { meshes, triangles };
}

// Three-quarter views that between them see every face of a closed model:
// from in front (the example's front faces -z), above and towards +x, so
// that the front, one side and the roof show; and from the opposite corner,
// behind and below, for the back, the other side and the floor. Each frames
// the whole bounding sphere of the OBJ model.
const view_directions = { front: [1.0, 0.9, -1.6], back: [-1.0, -0.9, 1.6] };

function frame_camera(box, view) {
  const centre = box.getCenter(new THREE.Vector3());
  const radius = box.getSize(new THREE.Vector3()).length() / 2;
  const fov = 35;
  const camera = new THREE.PerspectiveCamera(fov, canvas.width / canvas.height, 0.01, 1000);
  const distance = radius / Math.sin(THREE.MathUtils.degToRad(fov / 2));
  const direction = new THREE.Vector3(...view_directions[view]).normalize();
  camera.position.copy(centre).addScaledVector(direction, distance);
  camera.near = Math.max(distance - 2 * radius, distance / 100);
  camera.far = distance + 2 * radius;
  camera.lookAt(centre);
  camera.updateProjectionMatrix();
  return camera;
}

function box_corners(model) {
  const b = new THREE.Box3().setFromObject(model);
  return [b.min.toArray(), b.max.toArray()];
}

const state = {};

window.load_models = async (obj_url, gltf_url) => {
  const picture = texture_canvas();
  const obj = await new OBJLoader().loadAsync(obj_url);
  const gltf = await new GLTFLoader().loadAsync(gltf_url);
  fill_in_as_obj_loader(gltf.scene);
  const box = new THREE.Box3().setFromObject(obj);
  state.cameras = { front: frame_camera(box, 'front'), back: frame_camera(box, 'back') };
  state.scenes = {
    obj: new_scene(obj, override_material(picture, true)),
    gltf: new_scene(gltf.scene, override_material(picture, false)),
  };
  const gl = renderer.getContext();
  const info = gl.getExtension('WEBGL_debug_renderer_info');
  return {
    obj: { ...count_triangles(obj), box: box_corners(obj) },
    gltf: { ...count_triangles(gltf.scene), box: box_corners(gltf.scene) },
    webgl: `${gl.getParameter(gl.VERSION)}, ${gl.getParameter(info ? info.UNMASKED_RENDERER_WEBGL : gl.RENDERER)}`,
  };
};

window.draw = (kind, view) => {
  renderer.render(state.scenes[kind], state.cameras[view]);
  // Done when the GPU is: the screenshot must see the finished picture.
  renderer.getContext().finish();
};

window.page_ready = true;
