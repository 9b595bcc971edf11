#!/usr/bin/env python3
"""Writes content/scenes/ShadowBench.json: 10,000 shadow-casting mesh renderers for the small-shadow culling.

Static casters stand on a wide grid; moving casters ride turning carousels or spin on the spot. Sizes mix
pebbles, crates and large blocks, so that from the camera some look small and some do not. The output is the
same on every run (fixed seed, rounded numbers) and compact: one object per line.

    python3 content/scenes/tools/make_shadow_bench.py [output]
"""
import json
import math
import os
import random
import sys

STATIC_CASTERS = 6000
CAROUSELS = 8
RIDERS_PER_CAROUSEL = 400
SPINNERS = 10000 - STATIC_CASTERS - CAROUSELS * RIDERS_PER_CAROUSEL  # casters that turn on the spot
HALF_WIDTH = 200.0  # the field spans -200..200 on x and z


def r2(x):
    return round(x, 2)


def size_for(rng):
    # Mostly small things, some medium, a few large blocks.
    roll = rng.random()
    if roll < 0.6:
        return r2(rng.uniform(0.05, 0.5))
    if roll < 0.9:
        return r2(rng.uniform(0.5, 2.0))
    return r2(rng.uniform(2.0, 8.0))


def caster(oid, pos, size, static=False, parent=None, extra=None):
    o = {"id": oid}
    if static:
        o["static"] = True
    if parent:
        o["parent"] = parent
    o["position"] = [r2(p) for p in pos]
    o["scale"] = [size, size, size]
    o["components"] = [{"type": "MeshRenderer"}] + (extra or [])
    return o


def build():
    rng = random.Random(20240611)
    objects = [
        {"id": "sb_camera", "name": "Main Camera", "tag": "MainCamera", "position": [0, 1.7, -10],
         "components": [
             {"type": "Camera", "fieldOfView": 60, "nearClipPlane": 0.3, "farClipPlane": 1000},
             {"type": "SmallShadowOptimizer", "SizeThreshold": 16},
             {"type": "SwitchFeatures_SmallShadows"},
             {"type": "FPS_SS"},
             # The frame counter at the top left of the screen.
             {"type": "RectTransform", "anchorMin": [0, 0], "anchorMax": [0, 0], "pivot": [0, 0],
              "anchoredPosition": [24, 20], "sizeDelta": [600, 96]},
             {"type": "Text", "fontSize": 20, "alignment": "Left"}]},
        # The sun is the directional light whose shadow map the casters draw into.
        {"id": "sb_sun", "name": "Sun", "rotation": [50, -30, 0],
         "components": [{"type": "Light", "lightType": "Directional", "intensity": 1.2, "castShadows": True}]},
        # The ground receives shadows but casts none, so it is not one of the casters.
        {"id": "sb_ground", "name": "Ground", "static": True, "position": [0, -0.5, 0],
         "components": [{"type": "MeshRenderer", "shadowCastingMode": "Off",
                         "boundsSize": [int(2 * HALF_WIDTH), 1, int(2 * HALF_WIDTH)]}]},
    ]

    side = math.ceil(math.sqrt(STATIC_CASTERS))
    step = 2 * HALF_WIDTH / side
    for i in range(STATIC_CASTERS):
        gx, gz = i % side, i // side
        size = size_for(rng)
        x = -HALF_WIDTH + (gx + 0.5) * step + rng.uniform(-0.3, 0.3) * step
        z = -HALF_WIDTH + (gz + 0.5) * step + rng.uniform(-0.3, 0.3) * step
        objects.append(caster("sb_s%04d" % i, (x, size / 2, z), size, static=True))

    for c in range(CAROUSELS):
        angle = 2 * math.pi * c / CAROUSELS
        centre = (math.cos(angle) * 90, 0, math.sin(angle) * 90)
        cid = "sb_carousel%d" % c
        speed = r2((15 + 5 * c) * (1 if c % 2 == 0 else -1))
        objects.append({"id": cid, "name": "Carousel %d" % c, "position": [r2(v) for v in centre],
                        "components": [{"type": "Spinner", "degreesPerSecond": [0, speed, 0]}]})
        for k in range(RIDERS_PER_CAROUSEL):
            a = rng.uniform(0, 2 * math.pi)
            radius = rng.uniform(5, 60)
            size = size_for(rng)
            local = (math.cos(a) * radius, size / 2 + rng.uniform(0, 3), math.sin(a) * radius)
            objects.append(caster("sb_c%d_%03d" % (c, k), local, size, parent=cid))

    for i in range(SPINNERS):
        size = size_for(rng)
        pos = (rng.uniform(-HALF_WIDTH, HALF_WIDTH), size / 2 + 0.5, rng.uniform(-HALF_WIDTH, HALF_WIDTH))
        spin = [r2(rng.uniform(-90, 90)), r2(rng.uniform(-90, 90)), 0]
        objects.append(caster("sb_t%03d" % i, pos, size,
                              extra=[{"type": "Spinner", "degreesPerSecond": spin}]))
    return objects


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    out = sys.argv[1] if len(sys.argv) > 1 else os.path.join(here, "..", "ShadowBench.json")
    objects = build()
    casters = sum(1 for o in objects for c in o["components"]
                  if c["type"] == "MeshRenderer" and c.get("shadowCastingMode", "On") == "On")
    assert casters == 10000, casters
    lines = [json.dumps(o, separators=(",", ":")) for o in objects]
    with open(out, "w", encoding="utf-8", newline="\n") as f:
        f.write('{"objects":[\n')
        f.write(",\n".join(lines))
        f.write("\n]}\n")


if __name__ == "__main__":
    main()
