#!/usr/bin/env bash
# check_project_writes.sh on small source trees: a clean one (edits in edit/, reads, copies and
# comments in the views, the engine's own snapshot below `state`, an allowed start-up write)
# passes; each kind of write planted in a view or a handler fails with its file and line; a
# stale allow-list entry and a map without `state` fail.
set -euo pipefail
check=$(cd "$(dirname "$0")" && pwd)/check_project_writes.sh
t=$(mktemp -d)
trap 'rm -rf "$t"' EXIT

clean() {  # clean DIR: the clean tree, its module map and its allow-list
  local d=$1
  mkdir -p "$d"/src/{model,engine,state,edit,pianoroll,mcp,app}
  { echo "| folder | what it holds |"; echo "|---|---|"
    for f in model engine state edit pianoroll mcp app; do echo "| \`src/$f\` | $f |"; done; } >"$d/README.md"
  printf '%s\n' 'void publish(EngineShared& shared, Project p) { shared.project = std::move(p); }' \
    'void grow(Project& p) { p.tracks.push_back(Track{}); }' >"$d/src/engine/renderer.cpp"
  printf '%s\n' 'void add(AppState& app, Track t) {' '  apply_edit(app, [&] { app.project.tracks.push_back(t); });' \
    '  Clip& c = *clip_at(app.project, 0, 0);' '  c.length = 4;' '  publish_project(app);' '}' >"$d/src/edit/clip_ops.cpp"
  printf '%s\n' 'void draw(AppState& app, Note n) {' \
    '  const Track& t = app.project.tracks[0];' \
    '  if (app.project.tracks.size() <= 2 && app.project.bpm != 0) add_note(app, 0, 0, n);' \
    '  for (const Track& k : app.project.tracks) count += k.clips.size();' \
    '  const Clip* c = clip_at(app.project, 0, 0);' \
    '  const auto& notes = *clip_notes(app, 0, 0);' \
    '  Note& own = rec.notes[0];  // app.project.bpm = 1 in a comment' \
    '  /* app.project.bpm = 1; */ app.status = "app.project.bpm = 1";' \
    '  app.project_path = path;' \
    '}' >"$d/src/pianoroll/roll.cpp"
  printf '%s\n' 'Reply set_effect(AppState& app, size_t t) {' \
    '  EffectSettings settings = app.project.tracks[t].effect_settings;' \
    '  settings.eq.on = true;' '  return set_track_effects(app, t, settings);' '}' >"$d/src/mcp/tools.cpp"
  printf '%s\n' 'void build(AppState* app) {' '  app->project = demo_project(rate);' '}' >"$d/src/app/startup.cpp"
  printf '%s\n' '# start-up' 'app/startup.cpp: app->project = demo_project(rate);' >"$d/allowed"
}
run() { bash "$check" "$1/src" "$1/allowed" "$1/README.md" 2>&1; }

clean "$t/clean"
out=$(run "$t/clean") || { echo "FAIL: the clean tree failed: $out"; exit 1; }

# One planted line each, as line 2 of a view (or of a tool handler for the last).
planted=(
  'pianoroll|app.project.tracks[0].mute = true;'
  'pianoroll|app.project.tracks[t].clips.push_back(c);'
  'pianoroll|app->project.bpm += 1;'
  'pianoroll|selected_clip(app)->length = 4;'
  'pianoroll|*clip_at(app.project, 0, 0) = c;'
  'pianoroll|Clip& c = *clip_at(app.project, 0, 0);'
  'pianoroll|for (Track& k : app.project.tracks) k.mute = false;'
  'pianoroll|auto* notes = clip_notes(app, 0, 0);'
  'pianoroll|app.project.loop_region.reset();'
  'pianoroll|std::swap(app.project, other);'
  'pianoroll|apply_edit(app, [&] { change(); });'
  'pianoroll|publish_project(app);'
  'pianoroll|app.undo_stack.clear();'
  'pianoroll|++app.project_generation;'
  'pianoroll|void retune(Project& song);'
  'mcp|app.project.tracks.erase(app.project.tracks.begin());'
)
for p in "${planted[@]}"; do
  folder=${p%%|*} code=${p#*|}
  rm -rf "$t/dirty"
  clean "$t/dirty"
  printf '%s\n' 'void stray(AppState& app) {' "  $code" '}' >"$t/dirty/src/$folder/stray.cpp"
  if out=$(run "$t/dirty"); then echo "FAIL: a planted write passed: $code"; exit 1; fi
  grep -qF "$folder/stray.cpp:2: $code" <<<"$out" || { echo "FAIL: '$code' not named with its place: $out"; exit 1; }
done

clean "$t/stale"
echo 'app/startup.cpp: app->project = other_song();' >>"$t/stale/allowed"
if out=$(run "$t/stale"); then echo "FAIL: a stale allow-list entry passed"; exit 1; fi
grep -qF "no longer written" <<<"$out" || { echo "FAIL: the stale entry is not named: $out"; exit 1; }

clean "$t/nomap"
sed -i '/src\/state/d' "$t/nomap/README.md"
if out=$(run "$t/nomap"); then echo "FAIL: a map without state passed"; exit 1; fi
grep -qF "no row for src/state" <<<"$out" || { echo "FAIL: the missing row is not named: $out"; exit 1; }

echo "check_project_writes: the clean tree passes, ${#planted[@]} planted writes, a stale entry and a map without state fail"
