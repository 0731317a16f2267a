#!/usr/bin/env bash
# Installs the dependencies, builds a Release, installs the VST3 and LV2 plug-ins for this user
# and starts the standalone application.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/deps.sh

build=build-release
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DVEXLO_BUILD_TESTS=OFF
cmake --build "$build" -j "$(nproc)" --target VexloSidechain_VST3 VexloSidechain_LV2 VexloSidechain_Standalone

artefacts="$build/VexloSidechain_artefacts/Release"
mkdir -p "$HOME/.vst3" "$HOME/.lv2"
rm -rf "$HOME/.vst3/Vexlo Sidechain.vst3" "$HOME/.lv2/Vexlo Sidechain.lv2"
cp -r "$artefacts/VST3/Vexlo Sidechain.vst3" "$HOME/.vst3/"
cp -r "$artefacts/LV2/Vexlo Sidechain.lv2" "$HOME/.lv2/"
echo "Installed to $HOME/.vst3 and $HOME/.lv2"

exec "$artefacts/Standalone/Vexlo Sidechain"
