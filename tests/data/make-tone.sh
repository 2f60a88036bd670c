#!/bin/sh
# Makes tone.mp3: two seconds of a 440 Hz sine, stereo, 44.1 kHz, for the music playback tests.
set -eu
cd "$(dirname "$0")"
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
sox -n -r 44100 -c 2 "$tmp/tone.wav" synth 2 sine 440 vol 0.5
lame --quiet -b 96 --resample 44.1 --noreplaygain --tt "tone" "$tmp/tone.wav" tone.mp3
