#!/usr/bin/env bash
# Extracts the host build's own words from the sources into po/pellory.pot
# and merges them into each language's catalogue, for its translator.
#   tools/update-translations.sh           update po/
#   tools/update-translations.sh --check   change nothing; fail when po/ is
#     behind the sources, a message has no note for its translator, or a
#     language leaves a message untranslated or fuzzy
# Needs gettext (xgettext, msgmerge, msgfmt).
set -euo pipefail
cd "$(dirname "$0")/.."
check=false
[[ ${1:-} == --check ]] && check=true
template=po/pellory.pot
if $check; then
  scratch=$(mktemp -d)
  trap 'rm -rf "$scratch"' EXIT
  template=$scratch/pellory.pot
fi
xgettext --language=C++ --from-code=UTF-8 --keyword= --keyword=Translate \
  --keyword=TranslatedText --keyword=N_ --add-comments=TRANSLATORS: \
  --package-name=pellory \
  --sort-by-file --add-location=file --omit-header -o "$template" \
  platform/posix/*.cpp platform/terminal/*.cpp platform/gtk/*.cpp
if ! $check; then
  for po in po/*.po; do
    msgmerge --quiet --update --backup=none --no-fuzzy-matching "$po" "$template"
  done
  exit 0
fi

failed=0
if ! diff -u po/pellory.pot "$template"; then
  echo "po/pellory.pot is behind the sources: run tools/update-translations.sh" >&2
  failed=1
fi
# Each entry is a paragraph; the header has no location.
uncommented=$(awk 'BEGIN { RS = "" } /#: / && !/#\. TRANSLATORS:/' "$template")
if [[ -n $uncommented ]]; then
  printf 'no note for the translator (// TRANSLATORS: before the words):\n%s\n' \
    "$uncommented" >&2
  failed=1
fi
for po in po/*.po; do
  merged=$scratch/$(basename "$po")
  msgmerge --quiet --no-fuzzy-matching -o "$merged" "$po" "$template"
  statistics=$(msgfmt --check --statistics -o /dev/null "$merged" 2>&1)
  if [[ $statistics == *untranslated* || $statistics == *fuzzy* ]]; then
    echo "$po: $statistics" >&2
    failed=1
  fi
done
exit $failed
