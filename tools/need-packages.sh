# Sourced by the build and test scripts:
#   need_packages PACKAGE...
# installs the named Debian packages that are not installed yet (as root;
# otherwise it names them and returns 1). apt's lists are updated once, and
# again after apt_updated is emptied (a new architecture or source). What it
# installed is listed in installed_packages.
apt_updated=
installed_packages=()
need_packages() {
  local missing=()
  for package in "$@"; do
    dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q 'ok installed' ||
      missing+=("$package")
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  if [ "$(id -u)" -ne 0 ]; then
    echo "missing packages: ${missing[*]}; run as root, or install them" >&2
    return 1
  fi
  echo "installing ${missing[*]}" >&2
  if [ -z "$apt_updated" ]; then
    apt-get update -qq
    apt_updated=1
  fi
  DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends \
    "${missing[@]}" >/dev/null
  installed_packages+=("${missing[@]}")
}
