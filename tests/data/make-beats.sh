#!/bin/sh
# Makes beats.mp3 for the audio spectrum tests: two seconds of silence, then two seconds of a
# 45 Hz kick (a 0.1 s burst) on every half second, mono, 44.1 kHz.
set -eu
cd "$(dirname "$0")"
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
sox -n -r 44100 -c 1 "$tmp/kick.wav" synth 0.1 sine 45 vol 0.9
sox -n -r 44100 -c 1 "$tmp/rest.wav" trim 0 0.4
sox -n -r 44100 -c 1 "$tmp/silence.wav" trim 0 2
sox "$tmp/silence.wav" "$tmp/kick.wav" "$tmp/rest.wav" "$tmp/kick.wav" "$tmp/rest.wav" \
    "$tmp/kick.wav" "$tmp/rest.wav" "$tmp/kick.wav" "$tmp/rest.wav" "$tmp/beats.wav"
lame --quiet -b 64 --resample 44.1 --noreplaygain --tt "beats" "$tmp/beats.wav" beats.mp3
