// Writes the rigged models and the animation-only clip files.
import { Document, NodeIO, TextureInfo } from '@gltf-transform/core';
import { KHRMaterialsSpecular, KHRMaterialsIOR } from '@gltf-transform/extensions';
import { JOINTS, JOINT_NAMES, ARMATURE_SCALE } from './rig.mjs';
import { add } from './math.mjs';
import { reduceKeys } from './keys.mjs';

export const FPS = 30;
// How far a dropped key may sit from the line through its kept neighbours: a
// tenth of a degree, and a millimetre of the centimetre rig. On a figure a
// hundred pixels tall both stay far below a pixel.
export const ROTATION_TOLERANCE = (0.1 * Math.PI) / 180;
export const TRANSLATION_TOLERANCE = 0.1;
const io = new NodeIO().registerExtensions([KHRMaterialsSpecular, KHRMaterialsIOR]);

function armature(doc, skel) {
  const scene = doc.createScene('Scene');
  const root = doc.createNode('Armature').setScale([ARMATURE_SCALE, ARMATURE_SCALE, ARMATURE_SCALE]);
  scene.addChild(root);
  const char1 = doc.createNode('char1');
  const nodes = {};
  for (const [name, parent] of JOINTS) {
    const n = doc.createNode(name).setTranslation(skel.off[name]);
    nodes[name] = n;
    (parent ? nodes[parent] : root).addChild(n);
  }
  root.addChild(char1);
  return { root, char1, nodes };
}

// Quaternions are kept in one hemisphere from key to key so linear blending never flips.
// Only what moves is keyed: every joint's rotation and the hips' translation.
// The other joints keep their rest offset and every joint its unit scale, which
// the nodes already hold, so those channels would only repeat them.
function addAnimation(doc, buffer, name, nodes, skel, frames) {
  const anim = doc.createAnimation(name);
  const times = new Float32Array(frames.length);
  frames.forEach((_, i) => (times[i] = i / FPS));
  const inputs = new Map();
  const input = (t) => {
    const key = Array.from(t).join();
    if (!inputs.has(key)) inputs.set(key, doc.createAccessor().setType('SCALAR').setArray(t).setBuffer(buffer));
    return inputs.get(key);
  };
  for (const j of JOINT_NAMES) {
    const R = new Float32Array(frames.length * 4);
    let prev = null;
    frames.forEach((f, i) => {
      let q = f.rot[j] ?? [0, 0, 0, 1];
      if (prev && prev[0] * q[0] + prev[1] * q[1] + prev[2] * q[2] + prev[3] * q[3] < 0) q = q.map((v) => -v);
      R.set(q, i * 4);
      prev = q;
    });
    const channels = [['rotation', R, 'VEC4', { rotation: true, tolerance: ROTATION_TOLERANCE }]];
    if (j === 'Hips') {
      const T = new Float32Array(frames.length * 3);
      frames.forEach((f, i) => T.set(add(skel.off.Hips, f.hips), i * 3));
      channels.push(['translation', T, 'VEC3', { tolerance: TRANSLATION_TOLERANCE }]);
    }
    for (const [path, arr, type, how] of channels) {
      const keys = reduceKeys(times, arr, type === 'VEC4' ? 4 : 3, how);
      const output = doc.createAccessor().setType(type).setArray(keys.values).setBuffer(buffer);
      const sampler = doc
        .createAnimationSampler()
        .setInput(input(keys.times))
        .setOutput(output)
        .setInterpolation('LINEAR');
      anim.addSampler(sampler);
      anim.addChannel(doc.createAnimationChannel().setTargetNode(nodes[j]).setTargetPath(path).setSampler(sampler));
    }
  }
  return anim;
}

export async function writeRigged(champ, texturePng) {
  const doc = new Document();
  doc.getRoot().getAsset().generator = 'brindlow-art';
  const buffer = doc.createBuffer();
  const { root, char1, nodes } = armature(doc, champ.skel);
  const M = champ.mesh;
  const acc = (type, arr) => doc.createAccessor().setType(type).setArray(arr).setBuffer(buffer);
  const texture = doc.createTexture('palette').setImage(texturePng).setMimeType('image/png').setURI('palette.png');
  const specular = doc.createExtension(KHRMaterialsSpecular).createSpecular().setSpecularFactor(0.3);
  const ior = doc.createExtension(KHRMaterialsIOR).createIOR().setIOR(1.45);
  const material = doc
    .createMaterial(`${champ.id}_mat`)
    .setDoubleSided(true)
    .setBaseColorTexture(texture)
    .setEmissiveTexture(texture)
    .setEmissiveFactor([1, 1, 1])
    .setMetallicFactor(0)
    .setRoughnessFactor(0.85)
    .setExtension('KHR_materials_specular', specular)
    .setExtension('KHR_materials_ior', ior);
  for (const info of [material.getBaseColorTextureInfo(), material.getEmissiveTextureInfo()]) {
    info.setMinFilter(TextureInfo.MinFilter.LINEAR_MIPMAP_LINEAR).setMagFilter(TextureInfo.MagFilter.LINEAR);
  }
  const vcount = M.vertexCount;
  const prim = doc
    .createPrimitive()
    .setAttribute('POSITION', acc('VEC3', new Float32Array(M.pos)))
    .setAttribute('NORMAL', acc('VEC3', new Float32Array(M.nrm)))
    .setAttribute('TEXCOORD_0', acc('VEC2', new Float32Array(M.uv)))
    .setAttribute('JOINTS_0', acc('VEC4', new Uint16Array(M.jnt)))
    .setAttribute('WEIGHTS_0', acc('VEC4', new Float32Array(M.wgt)))
    .setIndices(acc('SCALAR', vcount > 65535 ? new Uint32Array(M.idx) : new Uint16Array(M.idx)))
    .setMaterial(material);
  char1.setMesh(doc.createMesh('char1').addPrimitive(prim));
  // Bind matrices map the centimetre mesh into each joint's frame; world = joint * ibm * v.
  const ibm = new Float32Array(JOINT_NAMES.length * 16);
  JOINT_NAMES.forEach((n, i) => {
    const p = champ.skel.world[n];
    ibm.set([1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, -p[0], -p[1], -p[2], 1], i * 16);
  });
  const skin = doc.createSkin('Armature').setSkeleton(nodes.Hips).setInverseBindMatrices(acc('MAT4', ibm));
  for (const n of JOINT_NAMES) skin.addJoint(nodes[n]);
  char1.setSkin(skin);
  void root;
  addAnimation(doc, buffer, 'rest', nodes, champ.skel, [{ rot: {}, hips: [0, 0, 0] }]);
  return io.writeBinary(doc);
}

export async function writeClip(champ, role, frames) {
  const doc = new Document();
  doc.getRoot().getAsset().generator = 'brindlow-art';
  const buffer = doc.createBuffer();
  const { nodes } = armature(doc, champ.skel);
  addAnimation(doc, buffer, role, nodes, champ.skel, frames);
  return io.writeBinary(doc);
}
