#!/usr/bin/env bash
# Prints the folder scripts/build.sh builds in, as the environment chooses it: build-sanitize for
# KORVEL_SANITIZE=ON, build otherwise.
if [ "${KORVEL_SANITIZE:-OFF}" = "ON" ]; then echo build-sanitize; else echo build; fi
