#!/usr/bin/env python3
"""Writes showcase.json, the build description of the showcase demo "Pavo".

The description is generated because most of its keys follow the music: one beat is 1024 ticks
(120 beats per minute, 4 divisions of 256 ticks), a bar 4096, and the 64 seconds of the
soundtrack are 32 bars in eight parts (see make_soundtrack.py), each with a marker:
  intro     bars  0-1   sky fades in, "LUMIVERA PRESENTS"
  drop      bars  2-5   flash, the PAVO logo pumps on every kick, scales scroll, a feather rises
  arpeggio  bars  6-9   flash, a spiral bloom zooms one picture per beat, six eyes orbit
  full      bars 10-13  flash, everything faster, sparks and the logo shake on the snare
  flight    bars 14-19  a camera flies through a night city around a chrome knot (3D scene
                        from scenes/flight.gltf), sparks pulse with the kick
  ribbon    bars 20-23  a ribbon flies along a spline through a tunnel, followed by its camera
  nested    bars 24-27  a small composition plays in a window (scene effect), on a spinning card
                        and on the screen of a 3D box (both through "Scene to Image")
  outro     bars 28-31  credits switch every half bar, the logo bows out, fade to black

Build it with:  lumivera build showcase.json -o pavo3_3d_.dmo
(the pictures come from make_pictures.py, the 3D scenes from make_scenes.py)
"""

import json
import math
import os

BEAT = 1024
BAR = 4 * BEAT
LENGTH = 32 * BAR
WIDTH, HEIGHT = 400, 240
CX, CY = WIDTH / 2, HEIGHT / 2

INTRO, DROP, ARP, FULL = 0, 2 * BAR, 6 * BAR, 10 * BAR
FLIGHT, RIBBON, NESTED, OUTRO = 14 * BAR, 20 * BAR, 24 * BAR, 28 * BAR
PARTS = ((INTRO, "intro"), (DROP, "drop"), (ARP, "arpeggio"), (FULL, "full"), (FLIGHT, "flight"),
         (RIBBON, "ribbon"), (NESTED, "nested"), (OUTRO, "outro"))

# Key flags: smooth (TCB tangents), linear, hold.
TCB, LINEAR, HOLD = 0x04, 0x02, 0x08
ANIMATED = 0x100
# The parameters' own flag words (0x80 always, 0x200 animatable, 0x400 clamped, 0x800 file).
FLAGS = {"Position": 0x280, "Pivot": 0x280, "Rotation": 0x280, "Scale": 0x280, "Image": 0xA80,
         "Offset": 0x280, "Wrap": 0x680, "Resample": 0x680, "Color": 0x280, "Opacity": 0x680,
         "Blend": 0x680, "Band": 0x680, "Band Amount": 0x680, "Jitter Amount": 0x280,
         "Jitter Amount (scale)": 0x280, "Zoom speed": 0x280, "Model": 0xA80, "Scene": 0xA80}
# Controller end modes: 1 keeps the last key, 2 repeats the keys.
KEEP, REPEAT = 1, 2

FILES = ["sky", "scales", "eye", "logo", "spark", "bloom", "presents", "feathers", "code", "music",
         "pictures", "thanks", "flight", "tv", "ribbon", "mini", "mini picture"]
FILE = {name: i for i, name in enumerate(FILES)}


def file_entries():
    def entry(name, *paths):
        return {"class_name": "PNG Image", "name": name,
                "pictures": [{"path": "pictures/" + p} for p in paths]}
    return [
        entry("sky.png", "sky.png"),
        entry("scales.png", "scales.png"),
        entry("eye.png", "eye.png"),
        entry("logo.png", "logo.png"),
        entry("spark.png", "spark.png"),
        entry("bloom_0.png", *["bloom_%d.png" % i for i in range(4)]),
        entry("text_presents.png", "text_presents.png"),
        entry("text_feathers.png", "text_feathers.png"),
        entry("text_code.png", "text_code.png"),
        entry("text_music.png", "text_music.png"),
        entry("text_pictures.png", "text_pictures.png"),
        entry("text_thanks.png", "text_thanks.png"),
        # The pictures of the scenes' materials join the list after these entries.
        {"class_name": "3D Scene", "name": "flight", "path": "scenes/flight.gltf"},
        {"class_name": "3D Scene", "name": "tv", "path": "scenes/tv.gltf",
         "material_pictures": {"screen": "mini picture"}},
        {"class_name": "SPLINE model", "name": "ribbon", "knots": ribbon_knots()},
        {"class_name": "Scene", "name": "mini", "composition": mini_composition()},
        {"class_name": "Scene to Image", "name": "mini picture", "scene": "mini"},
    ]


def key(time, values, flags=TCB, tension=0.0, continuity=0.0, bias=0.0, ease_in=0.0, ease_out=0.0):
    if not isinstance(values, (list, tuple)):
        values = [values]
    k = {"time": int(time), "flags": flags, "values": [float(v) for v in values]}
    if flags == TCB:
        k.update(tension=tension, continuity=continuity, bias=bias)
    if ease_in or ease_out:
        k.update(ease_in=ease_in, ease_out=ease_out)
    return k


def animated(name, keys, end_mode=KEEP):
    keys = sorted(keys, key=lambda k: k["time"])
    return {"name": name, "flags": FLAGS[name] | ANIMATED,
            "controller": {"end_mode": end_mode, "keys": keys}}


def const(name, value):
    return {"name": name, "value": value}


def picture(name):
    return {"name": "Image", "file": FILE[name]}


def effect(name, start, end, transform=(), attributes=(), segments=None):
    segs = segments or [(start, end)]
    return {"class_name": "Image", "name": name,
            "segments": {"offset": 0, "keys": [{"time": t} for s in segs for t in s]},
            "groups": [{"name": "Transform", "parameters": list(transform)},
                       {"name": "Attributes", "parameters": list(attributes)}]}


def layer(name, effects, segments):
    return {"name": name, "segments": {"offset": 0, "keys": [{"time": t} for s in segments for t in s]},
            "effects": effects}


def colour(r, g, b, a=1.0):
    return [r, g, b, a]


def beats(start, end):
    return range(start, end, BEAT)


# Full-screen quads: a 50 x 50 square without picture, scaled past the picture's edges.
SCREEN_SQUARE = [WIDTH / 50 + 0.2, HEIGHT / 50 + 0.2]


def fade_layer():
    black = effect("fade", 0, LENGTH, [const("Position", [CX, CY]), const("Scale", SCREEN_SQUARE)], [
        const("Color", colour(0, 0, 0)),
        animated("Opacity", [key(0, 1, LINEAR), key(BAR // 2, 0, HOLD), key(LENGTH - 2 * BEAT, 0, LINEAR),
                             key(LENGTH - BEAT // 4, 1, LINEAR)]),
    ])
    return layer("Fade", [black], [(0, LENGTH)])


def flash_layer():
    keys = [key(0, 0, HOLD)]
    for start, strength in ((DROP, 0.9), (ARP, 0.8), (FULL, 1.0), (FLIGHT + BAR, 0.9), (RIBBON, 0.8),
                            (NESTED, 1.0)):
        keys += [key(start, strength, LINEAR, ease_out=0.0), key(start + BEAT // 2, 0, HOLD)]
    # Small flashes on the snare of the full and nested parts.
    for t in list(range(FULL + BEAT, FLIGHT, 2 * BEAT)) + list(range(NESTED + BEAT, OUTRO, 2 * BEAT)):
        keys += [key(t, 0.25, LINEAR), key(t + BEAT // 4, 0, HOLD)]
    white = effect("flash", DROP, OUTRO, [const("Position", [CX, CY]), const("Scale", SCREEN_SQUARE)], [
        const("Color", colour(1, 0.97, 0.9)),
        animated("Opacity", keys),
    ])
    return layer("Flash", [white], [(DROP, OUTRO)])


def titles_layer():
    presents = effect("presents", BEAT // 2, DROP - BEAT // 2, [
        const("Position", [CX, CY]),
        animated("Scale", [key(0, [1.4, 1.4]), key(DROP, [1.8, 1.8])]),
    ], [
        picture("presents"),
        const("Color", colour(1.0, 0.85, 0.45)),
        animated("Opacity", [key(BEAT // 2, 0, LINEAR), key(BEAT * 2, 1, HOLD), key(DROP - 2 * BEAT, 1, LINEAR),
                             key(DROP - BEAT // 2, 0, LINEAR)]),
    ])
    # Slides in from the left on the first arpeggio bar and leaves to the right two bars later.
    feathers = effect("feathers", ARP + BEAT, ARP + 3 * BAR, [
        animated("Position", [key(ARP + BEAT, [-160, 36]), key(ARP + 2 * BEAT, [CX, 36], continuity=-0.5),
                              key(ARP + 2 * BAR + 2 * BEAT, [CX, 36], HOLD),
                              key(ARP + 3 * BAR - BEAT, [CX, 36]), key(ARP + 3 * BAR, [WIDTH + 160, 36])]),
        const("Scale", [1.5, 1.5]),
    ], [
        picture("feathers"),
        const("Color", colour(0.55, 1.0, 0.95)),
    ])
    # One effect shows the credits: the picture, its place and its colour change every bar.
    credit_times = [OUTRO, OUTRO + BAR // 2, OUTRO + BAR, OUTRO + 3 * BAR // 2]
    credits = effect("credits", OUTRO, LENGTH, [
        animated("Position", [key(t, p, HOLD) for t, p in zip(credit_times, [[CX, 70], [CX, 60], [CX, 50], [CX, 64]])]),
        animated("Scale", [key(t, s, HOLD) for t, s in zip(credit_times, [[1.4, 1.4], [1.4, 1.4], [1.4, 1.4], [1.5, 1.5]])]),
    ], [
        {"name": "Image", "flags": FLAGS["Image"] | ANIMATED,
         "controller": {"keys": [{"time": t, "file": FILE[f]} for t, f in
                                 zip(credit_times, ["code", "music", "pictures", "thanks"])]}},
        animated("Color", [key(t, c, HOLD) for t, c in zip(credit_times, [
            colour(0.6, 0.9, 1.0), colour(1.0, 0.8, 0.4), colour(0.7, 1.0, 0.6), colour(1.0, 1.0, 1.0)])]),
    ])
    return layer("Titles", [presents, feathers, credits], [(0, LENGTH)])


def logo_layer():
    # Three appearances: the drop, the full part and the outro.
    pump = []
    for t in beats(DROP, ARP):
        pump += [key(t, [1.55, 1.55], tension=0.3), key(t + BEAT // 2, [1.4, 1.4])]
    pump[0] = key(DROP, [0.2, 0.2])
    pump.insert(1, key(DROP + BEAT // 4, [1.9, 1.9], tension=-0.2))
    for t in beats(FULL, FLIGHT):
        pump += [key(t, [0.95, 0.95], tension=0.3), key(t + BEAT // 2, [0.82, 0.82])]
    pump += [key(OUTRO, [0.9, 0.9]), key(LENGTH - BAR // 2, [0.9, 0.9]), key(LENGTH, [0.6, 0.6])]
    wobble = [key(t, 4 * (1 if (t // BEAT) % 2 else -1)) for t in beats(DROP, ARP)]
    wobble += [key(ARP, 0), key(FULL, 0)] + [key(t, 6 * (1 if (t // BEAT) % 2 else -1)) for t in beats(FULL, FLIGHT)]
    wobble += [key(OUTRO, 0), key(LENGTH, 0)]
    position = [key(DROP, [CX, CY + 10]), key(ARP - BAR, [CX, CY + 10]), key(ARP, [CX, HEIGHT + 60]),
                key(FULL, [CX, 196], HOLD), key(FLIGHT, [CX, 196], HOLD), key(OUTRO, [CX, 180])]
    logo = effect("PAVO", 0, 0, [
        animated("Position", position),
        animated("Rotation", wobble),
        animated("Scale", pump),
    ], [
        picture("logo"),
        # The snare shakes it in the full part.
        animated("Jitter Amount", [key(0, 0, HOLD)] + [k for t in range(FULL + BEAT, FLIGHT, 2 * BEAT)
                                                       for k in (key(t, 8, HOLD), key(t + BEAT // 4, 0, HOLD))]),
        animated("Opacity", [key(OUTRO, 1, LINEAR), key(LENGTH - BEAT, 1, LINEAR), key(LENGTH, 0, LINEAR)]),
    ], segments=[(DROP, ARP), (FULL, FLIGHT), (OUTRO, LENGTH)])
    return layer("Logo", [logo], [(DROP, LENGTH)])


def sparks_layer():
    sparks = []
    spots = [(70, 60), (330, 70), (110, 190), (300, 185), (200, 30), (200, 215), (40, 130), (360, 120)]
    tints = [colour(1.0, 0.85, 0.3), colour(0.4, 1.0, 0.9), colour(1.0, 0.5, 0.8), colour(0.6, 0.8, 1.0)]
    for i, (x, y) in enumerate(spots):
        glow = []
        for n, t in enumerate(beats(FULL, FLIGHT)):
            on = (n + i) % 2 == 0
            glow += [key(t, 1.0 if on else 0.35, LINEAR), key(t + BEAT - 1, 0.1 if on else 0.2, LINEAR)]
        sparks.append(effect("spark %d" % i, FULL, FLIGHT, [
            const("Position", [x, y]),
            animated("Rotation", [key(FULL, 0, LINEAR), key(FLIGHT, 720 if i % 2 else -720, LINEAR)]),
            const("Scale", [2.2, 2.2]),
        ], [
            picture("spark"),
            const("Color", tints[i % len(tints)]),
            animated("Opacity", glow),
            const("Jitter Amount", 6.0),
            const("Jitter Amount (scale)", 80.0),
        ]))
    return layer("Sparks", sparks, [(FULL, FLIGHT)])


def eyes_layer():
    eyes = []
    for i in range(6):
        phase = 60.0 * i
        radius = [key(ARP, [0, 0]), key(ARP + BAR, [92, 0], continuity=0.3), key(FULL, [92, 0])]
        for n, t in enumerate(range(FULL, FLIGHT, BAR // 2)):
            radius.append(key(t, [104 if n % 2 else 88, 0]))
        radius.append(key(FLIGHT, [300, 0]))
        pulse = []
        for t in beats(ARP, FLIGHT):
            pulse += [key(t, [0.62, 0.62], tension=0.2), key(t + BEAT // 2, [0.52, 0.52])]
        eyes.append(effect("eye %d" % i, ARP, FLIGHT, [
            const("Position", [CX, CY - 12]),
            animated("Pivot", radius),
            animated("Rotation", [key(ARP, phase, LINEAR), key(FULL, phase + 360, LINEAR),
                                  key(FLIGHT, phase + 1080, LINEAR)]),
            animated("Scale", pulse),
        ], [
            picture("eye"),
            const("Color", colour(1.0, 1.0, 1.0, 0.95)),
        ]))
    return layer("Eyes", eyes, [(ARP, FLIGHT)])


def feather_layer():
    rise = effect("feather", DROP + 2 * BAR, ARP, [
        animated("Position", [key(DROP + 2 * BAR, [CX, -90]), key(DROP + 3 * BAR, [CX, CY - 8], continuity=-0.3),
                              key(ARP - BEAT, [CX, CY - 8]), key(ARP, [CX, CY + 40])]),
        animated("Rotation", [key(DROP + 2 * BAR, -30), key(ARP, 25)]),
        animated("Scale", [key(DROP + 2 * BAR, [1.1, 1.1]), key(ARP - BEAT, [1.4, 1.4]), key(ARP, [3.0, 3.0])]),
    ], [
        picture("eye"),
        animated("Opacity", [key(ARP - BEAT, 1, LINEAR), key(ARP, 0, LINEAR)]),
    ])
    return layer("Feather", [rise], [(DROP + 2 * BAR, ARP)])


def bloom_layer():
    # One picture per beat (zoom speed 2 with 1/2048: a period of 1024 ticks), each beat zooming
    # into the spiral; the opacity falls within each beat so the deepest zoom fades out.
    fall = []
    for t in beats(ARP, FLIGHT):
        fall += [key(t, 0.95, LINEAR), key(t + BEAT - 1, 0.25, LINEAR)]
    bloom = effect("bloom", ARP, FLIGHT, [
        const("Position", [CX, CY]),
        animated("Rotation", [key(ARP, 0, LINEAR), key(FLIGHT, -540, LINEAR)]),
        # Large enough to cover the screen at every angle.
        const("Scale", [1.9, 1.9]),
    ], [
        picture("bloom"),
        const("Scale", [1.8, 1.8]),
        const("Resample", 1),
        animated("Color", [key(ARP, colour(0.9, 0.9, 1.0), LINEAR), key(FULL, colour(0.9, 0.9, 1.0), LINEAR),
                           key(FULL + BAR, colour(1.0, 0.8, 0.7), LINEAR), key(FLIGHT, colour(1.0, 0.8, 0.7), LINEAR)]),
        animated("Opacity", fall),
        const("Zoom speed", 2.0),
    ])
    return layer("Bloom", [bloom], [(ARP, FLIGHT)])


def scales_layer():
    tiles = effect("scales", DROP, FULL + 2 * BAR, [
        const("Position", [CX, CY]),
        const("Scale", [6.6, 3.9]),
    ], [
        picture("scales"),
        const("Scale", [6.6, 3.9]),
        animated("Offset", [key(DROP, [0, 0], LINEAR), key(FULL + 2 * BAR, [-260, 150], LINEAR)]),
        const("Wrap", 1),
        const("Color", colour(0.7, 1.0, 0.95)),
        animated("Opacity", [key(DROP, 0.45, LINEAR), key(ARP, 0.45, LINEAR), key(ARP + BAR, 0.2, LINEAR),
                             key(FULL + BAR, 0.2, LINEAR), key(FULL + 2 * BAR, 0.0, LINEAR)]),
    ])
    return layer("Scales", [tiles], [(DROP, FULL + 2 * BAR)])


def engine(name, start, end, model, fov=50.0, position=(CX, CY), scale=(1.0, 1.0), far=300.0):
    """A Simple Engine over the effect rectangle; its model's time starts at `start`."""
    return {"class_name": "Simple Engine", "name": name,
            "segments": {"offset": 0, "keys": [{"time": start}, {"time": end}]},
            "groups": [{"name": "Transform", "parameters": [const("Position", list(position)),
                                                            const("Scale", list(scale))]},
                       {"name": "Attributes", "parameters": [
                           {"name": "Model", "flags": FLAGS["Model"] | ANIMATED,
                            "controller": {"keys": [{"time": start, "file": FILE[model]}]}},
                           const("Fov", fov), const("Far", far)]}]}


def flight_layer():
    # The camera flies for the part's twelve seconds, from its first bar on: the first bar is the
    # quiet one of the music, and the flash of the kick's return comes with the knot in sight.
    city = engine("city flight", FLIGHT, RIBBON, "flight", fov=70.0)
    return layer("Flight", [city], [(FLIGHT, RIBBON)])


def pulse_layer():
    """Sparks over the 3D parts whose brightness follows the kick (band 0 of the soundtrack)."""
    sparks = []
    spots = [(40, 30), (360, 36), (70, 210), (330, 200), (200, 24)]
    tints = [colour(0.5, 0.9, 1.0), colour(1.0, 0.6, 0.9), colour(1.0, 0.9, 0.5)]
    for i, (x, y) in enumerate(spots):
        sparks.append(effect("kick spark %d" % i, FLIGHT + BAR, OUTRO, [
            const("Position", [x, y]),
            animated("Rotation", [key(FLIGHT, 0, LINEAR), key(OUTRO, 900 if i % 2 else -900, LINEAR)]),
            const("Scale", [2.6, 2.6]),
        ], [
            picture("spark"),
            const("Color", tints[i % len(tints)]),
            const("Band", 0),
            const("Band Amount", 1.0),
        ]))
    return layer("Pulse", sparks, [(FLIGHT + BAR, OUTRO)])


def ribbon_knots():
    """A looping flight over the tunnel's mouth: a rose curve that rises and falls, 40 knots with
    smooth (Catmull-Rom) handles, a little over the part's eight seconds at four knots a second."""
    points = []
    for i in range(40):
        a = 2 * math.pi * i / 20
        r = 70 + 35 * math.cos(3 * a)
        points.append([r * math.cos(a), r * math.sin(a), 25 * math.sin(2 * a)])
    knots = []
    for i, p in enumerate(points):
        before, after = points[max(i - 1, 0)], points[min(i + 1, len(points) - 1)]
        handle = [(b - a) / 6 for a, b in zip(before, after)]
        knots.append({"vertex": [round(v, 3) for v in p],
                      "in": [round(v - h, 3) for v, h in zip(p, handle)],
                      "out": [round(v + h, 3) for v, h in zip(p, handle)]})
    return knots


def spline(name, start, end, attributes):
    return {"class_name": "Simple Spline", "name": name,
            "segments": {"offset": 0, "keys": [{"time": start}, {"time": end}]},
            "groups": [{"name": "Transform", "parameters": [const("Position", [CX, CY]),
                                                            const("Scale", [WIDTH / 640, HEIGHT / 480])]},
                       {"name": "Attributes", "parameters": attributes}]}


def ribbon_layer():
    # Behind: the tunnel the spline effect draws when it has no spline. In front: the ribbon along
    # the spline, its own camera following the head from the part's start.
    tunnel = spline("tunnel", RIBBON, NESTED, [const("Aspect", WIDTH / HEIGHT)])
    ribbon = spline("ribbon", RIBBON, NESTED, [
        {"name": "Spline", "flags": FLAGS["Scene"] | ANIMATED,
         "controller": {"keys": [{"time": RIBBON, "file": FILE["ribbon"]}]}},
        const("Fov", 40.0), const("Aspect", WIDTH / HEIGHT), const("Stripes", 5), const("ClearDepth", 1)])
    return layer("Ribbon", [ribbon, tunnel], [(RIBBON, NESTED)])


def mini_composition():
    """The nested composition: a bar-long loop of the logo pumping over the zooming bloom."""
    length = BAR
    # Exactly the layout's size: pictures are not clipped to a window that shows the composition.
    bloom = effect("bloom", 0, length, [
        const("Position", [CX, CY]),
        const("Scale", [WIDTH / 256, HEIGHT / 256]),
    ], [picture("bloom"), const("Zoom speed", 2.0)])
    pump = []
    for t in beats(0, length):
        pump += [key(t, [1.25, 1.25], tension=0.3), key(t + BEAT // 2, [1.05, 1.05])]
    pump.append(key(length, [1.25, 1.25]))
    logo = effect("logo", 0, length, [const("Position", [CX, CY]), animated("Scale", pump)],
                  [picture("logo")])
    return {"width": WIDTH, "height": HEIGHT, "length": length,
            "beats_per_minute": 120, "beat_divisions": 4, "steps_per_division": 2,
            "background_colour": [0.1, 0.02, 0.2, 1.0],
            "layers": [layer("logo", [logo], [(0, length)]), layer("bloom", [bloom], [(0, length)])]}


def nested_layer():
    # The window: full screen on the flash, then it shrinks to the upper left.
    window = {"class_name": "Scene Effect", "name": "window",
              "segments": {"offset": 0, "keys": [{"time": NESTED}, {"time": OUTRO}]},
              "groups": [{"name": "Transform", "parameters": [
                  animated("Position", [key(NESTED, [CX, CY], LINEAR), key(NESTED + BAR, [CX, CY], LINEAR),
                                        key(NESTED + 2 * BAR, [105, 172], LINEAR), key(OUTRO, [105, 172], LINEAR)]),
                  animated("Scale", [key(NESTED, [1.0, 1.0], LINEAR), key(NESTED + BAR, [1.0, 1.0], LINEAR),
                                     key(NESTED + 2 * BAR, [0.45, 0.45], LINEAR), key(OUTRO, [0.45, 0.45], LINEAR)])]},
                  {"name": "Attributes", "parameters": [
                      {"name": "Scene", "flags": FLAGS["Scene"] | ANIMATED,
                       "controller": {"keys": [{"time": NESTED, "file": FILE["mini"]}]}}]}]}
    # The card: the same composition rendered to a picture, spinning in the lower left.
    card = effect("card", NESTED + 2 * BAR, OUTRO, [
        const("Position", [105, 62]),
        animated("Rotation", [key(NESTED + 2 * BAR, -200, LINEAR), key(OUTRO, 160, LINEAR)]),
        animated("Scale", [key(NESTED + 2 * BAR, [0.0, 0.0]), key(NESTED + 2 * BAR + BEAT, [0.3, 0.3]),
                           key(OUTRO, [0.3, 0.3])]),
    ], [picture("mini picture")])
    # The box: its screen shows the composition too, in 3D on the right.
    tv = engine("tv", NESTED + BAR, OUTRO, "tv", fov=45.0, position=(290, CY), scale=(0.55, 1.0))
    return layer("Nested", [window, card, tv], [(NESTED, OUTRO)])


def sky_layer():
    sky = effect("sky", 0, LENGTH, [
        animated("Position", [key(0, [CX, CY - 6]), key(LENGTH // 2, [CX, CY + 4]), key(LENGTH, [CX, CY - 4])]),
        animated("Scale", [key(0, [1.62, 1.95]), key(LENGTH, [1.8, 2.15])]),
    ], [
        picture("sky"),
    ])
    return layer("Sky", [sky], [(0, LENGTH)])


def description():
    return {
        "text": "Pavo: the Lumivera Player showcase. Pictures, scenes and music made by the scripts beside it.",
        "files": file_entries(),
        "devices": [{"name": "Gl Device Driver"}, {"name": "Audio Spectrum"}],
        "composition": {
            "name": "Pavo",
            "width": WIDTH, "height": HEIGHT, "length": LENGTH,
            "beats_per_minute": 120, "beat_divisions": 4, "steps_per_division": 2,
            "background_colour": [0.02, 0.01, 0.05, 1.0],
            "markers": [{"key": t, "name": n} for t, n in PARTS],
            # The first layer is drawn last, on top.
            "layers": [fade_layer(), flash_layer(), titles_layer(), logo_layer(), pulse_layer(), sparks_layer(),
                       eyes_layer(), feather_layer(), bloom_layer(), scales_layer(), nested_layer(),
                       ribbon_layer(), flight_layer(), sky_layer()],
        },
    }


def dumps(value, indent=0):
    """JSON with one key or picture per line: small objects and arrays stay on one line."""
    flat = json.dumps(value)
    if len(flat) <= 100 or not isinstance(value, (dict, list)):
        return flat
    pad = " " * (indent + 1)
    if isinstance(value, dict):
        items = [pad + json.dumps(k) + ": " + dumps(v, indent + 1) for k, v in value.items()]
        return "{\n" + ",\n".join(items) + "\n" + " " * indent + "}"
    items = [pad + dumps(v, indent + 1) for v in value]
    return "[\n" + ",\n".join(items) + "\n" + " " * indent + "]"


if __name__ == "__main__":
    here = os.path.dirname(os.path.abspath(__file__))
    with open(os.path.join(here, "showcase.json"), "w") as out:
        out.write(dumps(description()) + "\n")
