#!/usr/bin/env bash
# Writes the office files the storage tests read, as a user's word processor and
# spreadsheet program write them: LibreOffice (headless; Debian's
# libreoffice-calc-nogui and libreoffice-writer-nogui) converts the flat sources here
# into .xlsx, .ods, .docx and .odt. Run it again after changing a source; the files are
# committed so that the tests need no office suite.
set -euo pipefail
cd "$(dirname "$0")"
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
# A profile of its own: no dialogs, nothing left in the user's.
profile="-env:UserInstallation=file://$out/profile"
soffice "$profile" --headless --convert-to xlsx:"Calc MS Excel 2007 XML" --outdir "$out" words.fods filtered.fods >/dev/null
soffice "$profile" --headless --convert-to ods --outdir "$out" words.fods filtered.fods >/dev/null
soffice "$profile" --headless --convert-to docx:"MS Word 2007 XML" --outdir "$out" words.fodt >/dev/null
soffice "$profile" --headless --convert-to odt --outdir "$out" words.fodt >/dev/null
files=(words.xlsx words.ods words.docx words.odt filtered.xlsx filtered.ods)
for f in "${files[@]}"; do cp "$out/$f" .; done
ls -l "${files[@]}"
