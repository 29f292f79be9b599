#!/bin/sh
# Mounts (mount) or removes (umount) the 64 KiB tmpfs that the full-disk test writes into:
#   small-volume.sh mount|umount FOLDER
# FOLDER.status says "mounted", or why there is no volume; mounting needs root or
# CAP_SYS_ADMIN, so a refusal is recorded for the test to skip on, never an error here.
set -u
action=$1
folder=$2
case $action in
  mount)
    mountpoint -q "$folder" 2>/dev/null && umount "$folder" 2>/dev/null
    mkdir -p "$folder"
    if reason=$(mount -t tmpfs -o size=64k tarnquil-hostile "$folder" 2>&1); then
      echo mounted > "$folder.status"
    else
      echo "mount -t tmpfs -o size=64k refused: $reason" > "$folder.status"
    fi
    ;;
  umount)
    if mountpoint -q "$folder" 2>/dev/null; then
      umount "$folder" || umount -l "$folder"
    fi
    rmdir "$folder" 2>/dev/null
    rm -f "$folder.status"
    ;;
  *) echo "usage: $0 mount|umount FOLDER" >&2; exit 2 ;;
esac
exit 0
