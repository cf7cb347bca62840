# Renders a model exported by tessel (.glb, .gltf or .obj) to a PNG, with
# Blender run headless:
#
#   blender -b -P tools/render_export.py -- examples/ship.glb docs/export-ship.png
#
# Options after the two paths: --size WxH (default 800x600), --view
# AZIMUTH,ELEVATION in degrees (default 35,25: from the front, turned 35
# degrees towards +x, and 25 degrees above), --engine workbench|eevee
# (default workbench).
#
# The model is imported into an empty scene, every object shown in the
# flat colour of its material (the colour tessel gave it), the camera
# aimed at the geometry's bounding box so that all of it fits, and the
# picture lit by a studio light (Workbench) or a sun and a fill light
# (Eevee). The file's up axis is +y (glTF's and OBJ's); the importers stand
# it on Blender's +z, and azimuth 0 looks at the model from the file's -z
# side (Blender's +y), the front of the bundled ship.
#
# Blender 3.4 of Debian (apt-get install blender python3-numpy): its glTF
# importer uses numpy.bool, which numpy 1.24 removed; the alias below puts
# it back before the add-on loads. Blender takes the first python3 on PATH
# as its interpreter: where another one shadows Debian's (a pyenv or a
# virtual environment), run it as `PATH=/usr/bin:$PATH blender -b ...`.

import math
import os
import sys
import warnings

import numpy

with warnings.catch_warnings():
    warnings.simplefilter("ignore")  # numpy 1.24 warns on the lookup itself
    if not hasattr(numpy, "bool"):
        numpy.bool = bool  # removed in numpy 1.24, still used by Blender 3.4's glTF importer

import bpy
from mathutils import Vector

USAGE = (
    "usage: blender -b -P tools/render_export.py -- MODEL.glb|MODEL.gltf|MODEL.obj OUT.png "
    "[--size WxH] [--view AZIMUTH,ELEVATION] [--engine workbench|eevee]"
)


def fail(message):
    print("render_export: " + message, file=sys.stderr)
    sys.exit(1)


def parse_arguments():
    argv = sys.argv[sys.argv.index("--") + 1:] if "--" in sys.argv else []
    options = {"size": (800, 600), "view": (35.0, 25.0), "engine": "workbench"}
    paths = []
    i = 0
    while i < len(argv):
        arg = argv[i]
        if arg in ("--size", "--view", "--engine"):
            if i + 1 == len(argv):
                fail(arg + " needs a value\n" + USAGE)
            value = argv[i + 1]
            try:
                if arg == "--size":
                    w, h = value.lower().split("x")
                    options["size"] = (int(w), int(h))
                elif arg == "--view":
                    azimuth, elevation = value.split(",")
                    options["view"] = (float(azimuth), float(elevation))
                elif value in ("workbench", "eevee"):
                    options["engine"] = value
                else:
                    raise ValueError(value)
            except ValueError:
                fail("bad value for " + arg + ": '" + value + "'\n" + USAGE)
            i += 2
        else:
            paths.append(arg)
            i += 1
    if len(paths) != 2:
        fail(USAGE)
    return paths[0], paths[1], options


def import_model(path):
    extension = os.path.splitext(path)[1].lower()
    if not os.path.isfile(path):
        fail("no such file: '" + path + "'")
    if extension in (".glb", ".gltf"):
        bpy.ops.import_scene.gltf(filepath=path)
    elif extension == ".obj":
        if hasattr(bpy.ops.wm, "obj_import"):  # Blender 3.2 and later
            bpy.ops.wm.obj_import(filepath=path)
        else:
            bpy.ops.import_scene.obj(filepath=path)
    else:
        fail("not a .glb, .gltf or .obj file: '" + path + "'")


def base_colour(material):
    """The colour the importer put into the material's node tree."""
    if material.use_nodes and material.node_tree is not None:
        for node in material.node_tree.nodes:
            if node.type == "BSDF_PRINCIPLED":
                colour = node.inputs["Base Color"]
                if not colour.is_linked:
                    return tuple(colour.default_value)
    return tuple(material.diffuse_color)


def show_material_colours():
    # Workbench draws a material's viewport colour; the importers fill in
    # the shader's base colour, so copy it over.
    for material in bpy.data.materials:
        material.diffuse_color = base_colour(material)
        material.use_backface_culling = False


def geometry_bounds():
    depsgraph = bpy.context.evaluated_depsgraph_get()
    points = []
    for obj in bpy.context.scene.objects:
        if obj.type != "MESH":
            continue
        evaluated = obj.evaluated_get(depsgraph)
        mesh = evaluated.to_mesh()
        points.extend(evaluated.matrix_world @ v.co for v in mesh.vertices)
        evaluated.to_mesh_clear()
    if not points:
        fail("the model holds no vertices")
    low = Vector([min(p[i] for p in points) for i in range(3)])
    high = Vector([max(p[i] for p in points) for i in range(3)])
    return low, high


def place_camera(scene, low, high, view, size):
    camera_data = bpy.data.cameras.new("camera")
    camera_data.sensor_fit = "HORIZONTAL" if size[0] >= size[1] else "VERTICAL"
    camera_data.lens_unit = "FOV"
    camera_data.angle = math.radians(40.0)
    camera = bpy.data.objects.new("camera", camera_data)
    scene.collection.objects.link(camera)
    scene.camera = camera
    azimuth, elevation = (math.radians(a) for a in view)
    direction = Vector((
        math.sin(azimuth) * math.cos(elevation),
        math.cos(azimuth) * math.cos(elevation),
        math.sin(elevation),
    ))
    forward = -direction
    rotation = forward.to_track_quat("-Z", "Y")
    right = rotation @ Vector((1, 0, 0))
    up = rotation @ Vector((0, 1, 0))
    # Half the field of view across and up the picture.
    across = math.tan(camera_data.angle / 2)
    upward = across * size[1] / size[0]
    if size[1] > size[0]:
        upward = math.tan(camera_data.angle / 2)
        across = upward * size[0] / size[1]
    # The nearest distance from the box's centre at which all eight corners
    # lie inside the picture, with a margin.
    centre = (low + high) / 2
    distance = 1e-6
    for corner in ((x, y, z) for x in (low.x, high.x) for y in (low.y, high.y) for z in (low.z, high.z)):
        offset = Vector(corner) - centre
        depth = offset.dot(forward)
        distance = max(distance, abs(offset.dot(right)) / across - depth, abs(offset.dot(up)) / upward - depth)
    distance *= 1.12
    camera.location = centre + direction * distance
    camera.rotation_mode = "QUATERNION"
    camera.rotation_quaternion = rotation
    size_of_box = max((high - low).length, 1e-6)
    camera_data.clip_start = min(distance / 100, size_of_box / 100)
    camera_data.clip_end = distance + size_of_box * 2
    return camera, direction, distance


def add_light(scene, name, kind, energy, direction, distance):
    data = bpy.data.lights.new(name, kind)
    data.energy = energy
    light = bpy.data.objects.new(name, data)
    light.location = direction * distance
    light.rotation_mode = "QUATERNION"
    light.rotation_quaternion = (-direction).to_track_quat("-Z", "Y")
    scene.collection.objects.link(light)


def set_up_render(scene, options, direction, distance):
    world = bpy.data.worlds.new("world")
    world.color = (0.92, 0.93, 0.95)
    scene.world = world
    if options["engine"] == "workbench":
        scene.render.engine = "BLENDER_WORKBENCH"
        shading = scene.display.shading
        shading.light = "STUDIO"
        shading.color_type = "MATERIAL"
        shading.show_object_outline = True
        shading.show_cavity = True
        shading.cavity_type = "WORLD"
        scene.display.render_aa = "8"
    else:
        scene.render.engine = "BLENDER_EEVEE"
        world.use_nodes = True
        background = world.node_tree.nodes["Background"]
        background.inputs["Color"].default_value = (0.92, 0.93, 0.95, 1.0)
        background.inputs["Strength"].default_value = 0.25
        # The key light from above, turned 50 degrees from the camera, so
        # that the faces the camera sees are lit unequally.
        turn = math.atan2(direction.x, direction.y) + math.radians(50)
        key = Vector((math.sin(turn) * 0.6, math.cos(turn) * 0.6, 0.8))
        add_light(scene, "key", "SUN", 1.6, key.normalized(), distance)
        fill = Vector((-key.x, -key.y, 0.3))
        add_light(scene, "fill", "SUN", 0.35, fill.normalized(), distance)
    scene.view_settings.view_transform = "Standard"
    scene.render.dither_intensity = 0.0  # flat colours: a small PNG
    scene.render.resolution_x, scene.render.resolution_y = options["size"]
    scene.render.resolution_percentage = 100
    scene.render.image_settings.file_format = "PNG"
    scene.render.image_settings.color_mode = "RGB"
    scene.render.image_settings.compression = 100
    # No date or render time in the PNG: one export, one picture.
    for stamp in ("date", "time", "render_time", "frame", "scene", "camera", "filename"):
        setattr(scene.render, "use_stamp_" + stamp, False)


def main():
    model, picture, options = parse_arguments()
    bpy.ops.wm.read_factory_settings(use_empty=True)
    import_model(model)
    scene = bpy.context.scene
    show_material_colours()
    low, high = geometry_bounds()
    _, direction, distance = place_camera(scene, low, high, options["view"], options["size"])
    set_up_render(scene, options, direction, distance)
    scene.render.filepath = os.path.abspath(picture)
    bpy.ops.render.render(write_still=True)
    print("render_export: wrote '" + picture + "'")


main()
