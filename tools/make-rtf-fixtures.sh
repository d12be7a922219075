#!/usr/bin/env bash
# Writes the LibreOffice-made RTF fixture of the stop-text tests: a short
# Cyrillic text with bold, italic, underline, a colour, a larger size, centred
# and right-aligned paragraphs, a tab and a line break, saved as RTF by
# LibreOffice Writer. The result is committed; the tests never run LibreOffice.
# Needs: apt-get install -y libreoffice-writer-nogui
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
out="$top/tests/fixtures/rtf"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

cat >"$work/libreoffice-cyrillic.fodt" <<'FODT'
<?xml version="1.0" encoding="UTF-8"?>
<office:document xmlns:office="urn:oasis:names:tc:opendocument:xmlns:office:1.0"
  xmlns:style="urn:oasis:names:tc:opendocument:xmlns:style:1.0"
  xmlns:text="urn:oasis:names:tc:opendocument:xmlns:text:1.0"
  xmlns:fo="urn:oasis:names:tc:opendocument:xmlns:xsl-fo-compatible:1.0"
  office:version="1.2" office:mimetype="application/vnd.oasis.opendocument.text">
 <office:automatic-styles>
  <style:style style:name="B" style:family="text"><style:text-properties fo:font-weight="bold"/></style:style>
  <style:style style:name="I" style:family="text"><style:text-properties fo:font-style="italic"/></style:style>
  <style:style style:name="U" style:family="text"><style:text-properties style:text-underline-style="solid" style:text-underline-width="auto" style:text-underline-color="font-color"/></style:style>
  <style:style style:name="R" style:family="text"><style:text-properties fo:color="#c00000"/></style:style>
  <style:style style:name="L" style:family="text"><style:text-properties fo:font-size="18pt"/></style:style>
  <style:style style:name="C" style:family="paragraph"><style:paragraph-properties fo:text-align="center"/></style:style>
  <style:style style:name="E" style:family="paragraph"><style:paragraph-properties fo:text-align="end"/></style:style>
 </office:automatic-styles>
 <office:body><office:text>
  <text:p text:style-name="C"><text:span text:style-name="B">Зал первый</text:span></text:p>
  <text:p>Перед вами <text:span text:style-name="I">икона</text:span> XV века, <text:span text:style-name="R">красная</text:span> краска.</text:p>
  <text:p><text:span text:style-name="U">Ёлка</text:span><text:tab/><text:span text:style-name="L">крупно</text:span><text:line-break/>вторая строка</text:p>
  <text:p text:style-name="E">Конец.</text:p>
 </office:text></office:body>
</office:document>
FODT

soffice --headless --convert-to rtf --outdir "$work" "$work/libreoffice-cyrillic.fodt" >/dev/null
cp "$work/libreoffice-cyrillic.rtf" "$out/libreoffice-cyrillic.rtf"
echo "wrote $out/libreoffice-cyrillic.rtf"
