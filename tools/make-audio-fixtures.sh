#!/usr/bin/env bash
# Rebuilds the small audio fixtures of the media player tests in
# tests/fixtures/audio. The committed files are the reference; run this only
# to change them, and keep them tiny (all of them well under 200 KB).
# Needs sox, lame, opus-tools and espeak-ng.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
out="$top/tests/fixtures/audio"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$out"

# Sources: a steady tone, and a track whose first second is silent so that a
# VBR encoder writes tiny frames first (a length guessed from the first frame's
# bit rate is then far off).
sox -R -n -r 44100 -c 1 -b 16 "$work/tone-2s.wav" synth 2.0 sine 440 vol 0.5
sox -R -n -r 44100 -c 1 -b 16 "$work/tone-half-second.wav" synth 0.5 sine 660 vol 0.5
sox -R -n -r 44100 -c 1 -b 16 "$work/silence.wav" trim 0 1.0
sox -R -n -r 44100 -c 1 -b 16 "$work/noise.wav" synth 1.5 whitenoise vol 0.5
sox -R "$work/silence.wav" "$work/noise.wav" "$work/quiet-start.wav"

enc() { lame --quiet --noreplaygain "$@"; }
# lame writes a Xing/Info frame with the LAME tag unless -t is given.
enc -b 64 "$work/tone-2s.wav" "$out/cbr-with-info-header.mp3"
enc -b 64 -t "$work/tone-2s.wav" "$out/cbr-without-info-header.mp3"
enc -V 6 "$work/quiet-start.wav" "$out/vbr-with-xing-header.mp3"
enc -V 6 -t "$work/quiet-start.wav" "$out/vbr-without-xing-header.mp3"
enc -b 64 "$work/tone-half-second.wav" "$out/half-second.mp3"

# A WAV that SDL_mixer plays by its extension: 1 s at 8 kHz, 16-bit mono.
sox -R -n -r 8000 -c 1 -b 16 "$out/tone-8khz.wav" synth 1.0 sine 440 vol 0.5
# The other formats SDL_mixer decodes, chosen by their extensions.
sox -R "$out/tone-8khz.wav" "$out/tone-8khz.flac"
sox -R "$out/tone-8khz.wav" -C 0 "$out/tone-8khz.ogg"
opusenc --quiet "$out/tone-8khz.wav" "$out/tone-8khz.opus"
# The same tracks under an .mp3 name: their content chooses the decoder.
cp "$out/tone-8khz.wav" "$out/wav-data-named.mp3"
cp "$out/tone-8khz.ogg" "$out/ogg-data-named.mp3"
cp "$out/tone-8khz.flac" "$out/flac-data-named.mp3"
cp "$out/tone-8khz.opus" "$out/opus-data-named.mp3"
# Spoken PCM samples without a header, in which the MP3 decoder's scan finds
# frame syncs by chance and would make a track of a few false frames.
espeak-ng -w "$work/speech.wav" "Welcome to the museum, stop three."
tail -c +45 "$work/speech.wav" >"$out/speech-pcm-named.mp3"

# Files that are no audio at all.
: >"$out/empty.mp3"
printf 'This file holds text, not MPEG audio frames.\n%.0s' $(seq 1 20) >"$out/text-named.mp3"
cp "$out/text-named.mp3" "$out/text-named.wav"

# A FLAC track whose comment block holds an empty comment, as some taggers
# write: the system's FLAC decoder crashed on it before the player handed it
# the comments as padding.
python3 - "$out/tone-8khz.flac" "$out/flac-with-empty-comment.flac" <<'PY'
import struct, sys
data = open(sys.argv[1], 'rb').read()
out, at = bytearray(data[:4]), 4
while True:
    head, length = data[at], int.from_bytes(data[at + 1:at + 4], 'big')
    body = data[at + 4:at + 4 + length]
    if head & 0x7f == 4:
        vendor = b'sonavia fixture'
        body = struct.pack('<I', len(vendor)) + vendor + struct.pack('<I', 2)
        body += struct.pack('<I', 0) + struct.pack('<I', 7) + b'TITLE=x'
    out += bytes([head]) + len(body).to_bytes(3, 'big') + body
    at += 4 + length
    if head & 0x80:
        break
open(sys.argv[2], 'wb').write(out + data[at:])
PY

# A FLAC stream's marker and STREAMINFO block, not marked as the last block,
# then other data read as a block that runs past the end: SDL_mixer's FLAC
# decoder failed to open it and lost what it had taken for the STREAMINFO.
{ head -c 42 "$out/tone-8khz.flac"; head -c 64 "$out/text-named.mp3"; } >"$out/flac-streaminfo-then-other-data.mp3"

# damaged-id3-frame-size.mp3 is kept as the audio fuzzer found it: an ID3v2
# frame whose size runs past its tag, on which the system's MP3 decoder read
# past its buffer.

du -cb "$out"/* | tail -n 1
