#!/usr/bin/env bash
# Extracts the host build's own words from the sources into po/pellory.pot
# and merges them into each language's catalogue, for its translator.
#   tools/update-translations.sh
# Needs gettext (xgettext, msgmerge).
set -euo pipefail
cd "$(dirname "$0")/.."
xgettext --language=C++ --from-code=UTF-8 --keyword= --keyword=Translate \
  --keyword=TranslatedText --keyword=N_ --add-comments=TRANSLATORS: \
  --package-name=pellory --msgid-bugs-address=authors@pellory.example \
  --sort-by-file --add-location=file --omit-header -o po/pellory.pot \
  platform/posix/*.cpp platform/terminal/*.cpp platform/gtk/*.cpp
for po in po/*.po; do
  msgmerge --quiet --update --backup=none --no-fuzzy-matching "$po" po/pellory.pot
done
