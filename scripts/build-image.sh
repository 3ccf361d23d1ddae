#!/usr/bin/env bash
# Builds the container image of one bot without a container daemon: a Debian 12 root file system
# (mmdebstrap) holding the Debian package of Orvex (`make package`), GNU Go and curl (for the
# health check), made into an OCI image by umoci.
#   <out>/oci/        the OCI image layout, tag <version>
#   <out>/orvex.tar   the same as one archive, named localhost/orvex:<version>, for
#                     `podman load -i` and `docker load -i` (Docker 25 or later)
# The image runs `orvex run --web=false` as the user orvex (uid 999) in /var/lib/orvex, the
# bot's folder, which is a volume; SIGTERM drains; the password is read from the file
# /run/secrets/orvex-password ($CREDENTIALS_DIRECTORY) where a secret is mounted.
# Needs root (or a user namespace) for mmdebstrap and Debian's mirror.
# Usage: build-image.sh <the Debian package> <out>
set -euo pipefail
deb=$(realpath "$1")
out=$2
uid=999
version=$(dpkg-deb --field "$deb" Version)
reference=localhost/orvex:$version

# The package's dependencies without their versions, for mmdebstrap's --include.
depends=$(dpkg-deb --field "$deb" Depends | sed 's/([^)]*)//g; s/ //g')

rm -rf "$out"
mkdir -p "$out"
# The user exists before the package is installed, so that its id is fixed: Kubernetes checks
# runAsNonRoot against a number. It is a system user's id, as the package wants its user.
# Downloaded packages are kept in $ORVEX_IMAGE_DEB_CACHE when it names a folder, so that a second
# build needs no download.
cache_hooks=()
if [ -n "${ORVEX_IMAGE_DEB_CACHE:-}" ]; then
  mkdir -p "$ORVEX_IMAGE_DEB_CACHE"
  cache=$(realpath "$ORVEX_IMAGE_DEB_CACHE")
  cache_hooks=(--skip=essential/unlink
    --setup-hook="mkdir -p \"\$1\"/var/cache/apt/archives"
    --setup-hook="sync-in '$cache' /var/cache/apt/archives/"
    --customize-hook="sync-out /var/cache/apt/archives '$cache'")
fi
mmdebstrap --variant=essential --quiet "${cache_hooks[@]}" \
  --include="$depends,adduser,gnugo,curl,ca-certificates" \
  --customize-hook="copy-in '$deb' /tmp" \
  --customize-hook="chroot \"\$1\" addgroup --system --gid $uid orvex" \
  --customize-hook="chroot \"\$1\" adduser --system --uid $uid --ingroup orvex --home /var/lib/orvex --no-create-home orvex" \
  --customize-hook="chroot \"\$1\" dpkg --install /tmp/$(basename "$deb")" \
  --customize-hook="rm \"\$1\"/tmp/$(basename "$deb")" \
  --customize-hook="install -d -o $uid -g $uid -m 0750 \"\$1\"/var/lib/orvex" \
  --customize-hook="install -d -m 0755 \"\$1\"/run/secrets" \
  --customize-hook="rm -rf \"\$1\"/usr/share/doc/* \"\$1\"/usr/share/man/* \"\$1\"/usr/share/locale/* \"\$1\"/var/cache/apt/* \"\$1\"/var/lib/apt/lists/*" \
  bookworm "$out/rootfs.tar"

umoci init --layout "$out/oci"
umoci new --image "$out/oci:$version"
umoci raw add-layer --image "$out/oci:$version" "$out/rootfs.tar"
rm "$out/rootfs.tar"
umoci config --image "$out/oci:$version" \
  --author "Orvex maintainers" \
  --config.user "$uid:$uid" \
  --config.workingdir /var/lib/orvex \
  --config.volume /var/lib/orvex \
  --config.env CREDENTIALS_DIRECTORY=/run/secrets \
  --config.env PATH=/usr/local/bin:/usr/bin:/bin:/usr/games \
  --config.entrypoint /usr/bin/orvex \
  --config.cmd run --config.cmd --web=false \
  --config.stopsignal SIGTERM \
  --config.exposedports 9101/tcp \
  --config.label org.opencontainers.image.title=orvex \
  --config.label org.opencontainers.image.version="$version"
umoci gc --layout "$out/oci"

# The archive names the image in full, as podman and Docker read it when loading.
archive=$out/archive
cp -r "$out/oci" "$archive"
node -e '
  const fs = require("fs");
  const [file, reference] = process.argv.slice(1);
  const index = JSON.parse(fs.readFileSync(file, "utf8"));
  for (const manifest of index.manifests) {
    manifest.annotations = {"org.opencontainers.image.ref.name": reference,
                            "io.containerd.image.name": reference};
  }
  fs.writeFileSync(file, JSON.stringify(index));
' "$archive/index.json" "$reference"
tar --create --file "$out/orvex.tar" --directory "$archive" --sort=name .
rm -rf "$archive"
echo "build-image: $reference in $out/oci and $out/orvex.tar ($(du -sh "$out/orvex.tar" | cut -f1))"
