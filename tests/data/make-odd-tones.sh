#!/bin/sh
# Makes soundtracks in the formats that differ from tone.mp3, for the music fault tests: one
# second of a 440 Hz sine, mono at 44.1 kHz (tone-mono.mp3) and stereo at 22.05 kHz
# (tone-22050.mp3), at a low bit rate to stay small.
set -eu
cd "$(dirname "$0")"
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
sox -n -r 44100 -c 1 "$tmp/mono.wav" synth 1 sine 440 vol 0.5
sox -n -r 22050 -c 2 "$tmp/low.wav" synth 1 sine 440 vol 0.5
lame --quiet -b 48 --resample 44.1 --noreplaygain --tt "mono" "$tmp/mono.wav" tone-mono.mp3
lame --quiet -b 48 --resample 22.05 --noreplaygain --tt "22050" "$tmp/low.wav" tone-22050.mp3
