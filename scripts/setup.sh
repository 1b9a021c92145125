#!/bin/sh
# Installs every Debian package the kit needs to build, test and run.
# Idempotent: packages already present are left alone.
set -eu

PACKAGES="
  cmake ninja-build g++ pkg-config
  libgtest-dev libgmock-dev
  libsqlite3-dev libpq-dev libcurl4-openssl-dev nlohmann-json3-dev
  libzip-dev zlib1g-dev libpcre2-dev libssl-dev uuid-dev
  qt6-base-dev qt6-translations-l10n libcpp-httplib-dev libxcb1-dev
  python3-aiosmtpd postgresql-15 postgresql-common
  zip unzip sqlite3 curl openssl procps
  xvfb xauth libarchive-tools msmtp time locales tzdata
"

missing=""
for p in $PACKAGES; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing="$missing $p"
  fi
done

if [ -z "$missing" ]; then
  exit 0
fi

SUDO=""
if [ "$(id -u)" -ne 0 ]; then
  SUDO="sudo"
fi
echo "setup: installing$missing"
$SUDO apt-get update -qq
DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends $missing
