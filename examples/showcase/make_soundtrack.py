#!/usr/bin/env python3
"""Synthesises the showcase soundtrack with sox and encodes it to MP3 with lame.

64 seconds at 120 beats per minute: 32 bars of A minor (Am F C G) in eight parts that the
pictures and scenes follow:
  bars  0-1   pad alone, a noise swell into bar 2                      (0 s - 4 s)
  bars  2-5   kick on every beat and the bass                          (4 s - 12 s)
  bars  6-9   off-beat hats and an echoing arpeggio                    (12 s - 20 s)
  bars 10-13  snare on 2 and 4, sixteenth hats                         (20 s - 28 s)
  bars 14-19  the flight: a bar of pad and arpeggio, then kick, bass,
              off-beat hats and a half-time snare                      (28 s - 40 s)
  bars 20-23  the ribbon: kick, bass, sixteenth hats                   (40 s - 48 s)
  bars 24-27  the nested scenes: everything, snare on 2 and 4          (48 s - 56 s)
  bars 28-31  one last kick, the arpeggio and the pad ring out         (56 s - 64 s)

The MP3 is committed, so a fresh machine needs neither sox nor lame; run this script only to
change the music:  python3 make_soundtrack.py [output.mp3]
"""

import os
import shutil
import subprocess
import sys
import tempfile

RATE = 44100
BEAT = 0.5                 # seconds per beat at 120 bpm
BARS = 32
OUTRO_BAR = 28
# Chords per bar: bass note and pad notes (MIDI numbers).
CHORDS = [
    (45, [57, 60, 64]),    # A minor
    (41, [53, 57, 60]),    # F major
    (48, [55, 60, 64]),    # C major
    (43, [55, 59, 62]),    # G major
]


def freq(note):
    return 440.0 * 2.0 ** ((note - 69) / 12.0)


def sox(*args):
    subprocess.run(["sox", "-R", "-V1", *args], check=True)


class Track:
    """A track built by concatenating equal slices, each a sample or silence."""

    def __init__(self, work, name, slice_seconds):
        self.work = work
        self.name = name
        self.slice = slice_seconds
        self.parts = []
        self.silence = os.path.join(work, f"silence_{slice_seconds}.wav")
        if not os.path.exists(self.silence):
            sox("-n", "-r", str(RATE), "-c", "1", self.silence, "trim", "0", str(slice_seconds))

    def add(self, sample=None):
        self.parts.append(sample or self.silence)

    def write(self, effects=()):
        out = os.path.join(self.work, self.name + ".wav")
        sox(*self.parts, out, *effects)
        return out


def sample(work, name, seconds, *effects):
    """A mono sample of exactly `seconds`, made by `effects` on silence."""
    path = os.path.join(work, name + ".wav")
    if not os.path.exists(path):
        sox("-n", "-r", str(RATE), "-c", "1", path, *effects, "trim", "0", str(seconds))
    return path


def note_sample(work, kind, note, seconds, *effects):
    return sample(work, f"{kind}_{note}_{seconds}", seconds,
                  "synth", str(seconds), kind, "%.3f" % freq(note), *effects)


def build(output):
    work = tempfile.mkdtemp(prefix="showcase_music_")
    try:
        kick = sample(work, "kick", BEAT, "synth", "0.3", "sine", "130:38",
                      "fade", "q", "0.002", "0.3", "0.25", "gain", "-1", "pad", "0", "0.2")
        snare = sample(work, "snare", BEAT, "synth", "0.22", "whitenoise", "synth", "0.22", "sine",
                       "mix", "185:140", "band", "1600", "1800", "fade", "q", "0.001", "0.22",
                       "0.2", "gain", "4", "pad", "0", "0.28")
        hat = sample(work, "hat", BEAT / 4, "synth", "0.05", "whitenoise", "highpass", "7500",
                     "fade", "q", "0.001", "0.05", "0.045", "gain", "-5", "pad", "0", "0.075")
        swell = sample(work, "swell", BEAT * 4, "synth", "2", "pinknoise", "highpass", "2000",
                       "fade", "t", "1.9", "2", "0.05", "gain", "-5")

        kicks, snares = Track(work, "kicks", BEAT), Track(work, "snares", BEAT)
        hats, bass = Track(work, "hats", BEAT / 4), Track(work, "bass", BEAT / 2)
        arp, pad = Track(work, "arp", BEAT / 4), Track(work, "pad", BEAT * 4)
        swells = Track(work, "swells", BEAT * 4)

        for bar in range(BARS):
            last = bar == BARS - 1
            root, chord = CHORDS[0] if last else CHORDS[bar % 4]
            pad.add(sample(work, f"pad_{'end' if last else bar % 4}_{bar >= 6}", BEAT * 4,
                           "synth", str(BEAT * 4),
                           *[x for n in chord for x in ("sawtooth", "%.3f" % freq(n))],
                           "remix", "1-3", "lowpass", "900" if bar < 6 else "1400",
                           "fade", "t", "0.25", str(BEAT * 4), "0.3", "gain", "-9"))
            swells.add(swell if bar in (1, 13, 23) else None)
            grooving = 2 <= bar < OUTRO_BAR and bar != 14
            for beat in range(4):
                b = bar * 4 + beat
                kicks.add(kick if grooving or (bar == OUTRO_BAR and beat == 0) else None)
                on_snare = ((10 <= bar < 14 or 24 <= bar < OUTRO_BAR) and beat in (1, 3)) or \
                           (15 <= bar < 20 and beat == 2)
                snares.add(snare if on_snare else None)
                for half in range(2):
                    bass_note = root if (half == 0 or beat % 2 == 0) else root + 12
                    bass.add(note_sample(work, "sawtooth", bass_note, BEAT / 2, "lowpass", "500",
                                         "fade", "q", "0.005", str(BEAT / 2), "0.1", "gain", "-7")
                             if grooving else None)
                for quarter in range(4):
                    sixteenth = beat * 4 + quarter
                    if 6 <= bar < 10 or 15 <= bar < 20:
                        hats.add(hat if quarter == 2 else None)
                    elif 10 <= bar < 14 or 20 <= bar < OUTRO_BAR:
                        hats.add(hat)
                    else:
                        hats.add(None)
                    tones = [chord[0] + 12, chord[1] + 12, chord[2] + 12, chord[0] + 24]
                    pattern = [0, 1, 2, 3, 2, 1, 2, 3]
                    arp_note = tones[pattern[sixteenth % 8]]
                    arp.add(note_sample(work, "square", arp_note, BEAT / 4, "lowpass", "2400",
                                        "fade", "q", "0.002", str(BEAT / 4), "0.09", "gain", "-15")
                            if 6 <= bar < BARS and b < BARS * 4 - 2 else None)

        tracks = [
            kicks.write(), snares.write(), hats.write(), bass.write(),
            arp.write(["echo", "0.8", "0.7", "375", "0.35"]),
            pad.write(["reverb", "40"]), swells.write(),
        ]
        # Mix without the automatic 1/n attenuation, then leave headroom for the encoder.
        mix = os.path.join(work, "mix.wav")
        sox("-m", *[x for t in tracks for x in ("-v", "1", t)], mix,
            "trim", "0", str(BARS * 4 * BEAT), "fade", "t", "0", "-0", "1.5", "gain", "-n", "-2.5")
        subprocess.run(["lame", "--quiet", "-m", "m", "-b", "96", "--tt", "Pavo",
                        "--ta", "Lumivera Player", mix, output], check=True)
    finally:
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    here = os.path.dirname(os.path.abspath(__file__))
    build(sys.argv[1] if len(sys.argv) > 1 else os.path.join(here, "t-101_obr09_democompo.mp3"))
