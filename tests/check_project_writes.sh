#!/usr/bin/env bash
# Only the edit commands write the song: no file outside src/edit/, in the folders that can
# see the application state (`state` and every folder above it in the README's module map,
# and src/main.cpp), writes the project. Folders below `state` cannot include it (the layer
# check) and write only projects of their own (a file being read, a render's copy, the
# engine's snapshot). A project write is, in code (comments and string texts left out):
#   - a call only an edit makes: push_undo, apply_edit, run_edit,
#     publish_project, note_project_replaced;
#   - an assignment (=, op=, ++, --) to, or a mutating call (push_back, insert, erase, clear,
#     resize, reset, swap, ...) on, anything reached from a member `project` (`app.project`,
#     `app->project.tracks[i].clips`) or from the history (`undo_stack`, `redo_stack`,
#     `project_generation`), and a std::move, std::swap or std::exchange of it;
#   - the same on what the edit layer's accessors return (clip_at, track_at, selected_clip,
#     clip_notes, volume_lane, recording_clip): `selected_clip(app)->length = 4`;
#   - a reference or pointer that is not const, of a song record or `auto`, bound to any of
#     those (`Clip& c = *clip_at(...)`, `for (Track& t : app.project.tracks)`, a function
#     returning `Clip&` from them), and any non-const `Project&` or `Project*`.
# It reads lines, not C++: a write through an alias bound without those names (a function
# taking a non-const Track& that a caller hands app.project.tracks[i]) or through a project
# reached under another name is not seen, and a statement split over lines only where its
# parts stay on one line. Lines of tests/check_project_writes.allowed ("FILE: CODE", CODE
# the line's text without its comment) are writes that stay, each with its reason; an entry
# that no longer matches a line fails too.
# Usage: check_project_writes.sh [SRC_DIR [ALLOWED_FILE [README]]]
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
src=${1:-$here/../src}
allowed=${2:-$here/check_project_writes.allowed}
readme=${3:-$src/../README.md}
readme=$(realpath "$readme")
[ ! -e "$allowed" ] || allowed=$(realpath "$allowed")
cd "$src"

ranked=$(sed -nE 's#^\|\s*`src/([^`/]+)`\s*\|.*#\1#p' "$readme")
scope=$(awk '$0 == "state" { on = 1 } on && $0 != "edit"' <<<"$ranked")
if [ -z "$scope" ]; then
  echo "no row for src/state in the module map of $(basename "$readme")"
  exit 1
fi
files=$( { find . -maxdepth 1 -type f \( -name '*.h' -o -name '*.cpp' -o -name '*.hpp' \);
  for d in $scope; do [ ! -d "$d" ] || find "$d" -type f \( -name '*.h' -o -name '*.cpp' -o -name '*.hpp' \); done; } |
  sed 's#^\./##' | sort)

# "FILE:LINE: CODE" for every write.
found=$(printf '%s\n' "$files" | sed '/^$/d' | perl -ne '
  chomp; my $file = $_;
  open(my $fh, "<", $file) or die "$file: $!";
  my $id = qr/[A-Za-z_]\w*/;
  my $root = qr/(?:\.|->)\s*(?:project|undo_stack|redo_stack|project_generation)\b/;
  my $args = qr/\((?:[^()]|\((?:[^()]|\([^()]*\))*\))*\)/;
  my $acc = qr/\b(?:clip_at|track_at|selected_clip|clip_notes|volume_lane|recording_clip)\s*$args/;
  my $seg = qr/(?:\s*(?:\.|->)\s*$id(?:\s*\(\s*\))?|\s*\[[^\]]*\])/;
  my $write = qr/\s*(?:(?:[-+*\/%&|^]|<<|>>)?=(?!=)|\+\+|--)/;
  my $mutate = qr/\s*(?:\.|->)\s*(?:push_back|emplace_back|emplace|insert|erase|clear|resize|reserve|pop_back|
                  assign|swap|reset|push_front|emplace_front|pop_front|splice|sort|remove_if)\s*\(/x;
  my $record = qr/(?:Track|Clip|Note|AutomationLane|AutomationPoint|Project|EffectSettings|ClipContent|
                  MidiContent|AudioContent|auto|std::vector\s*<\s*(?:Track|Clip|Note|AutomationLane|AutomationPoint)\s*>)/x;
  my $edit_call = qr/\b(?:push_undo|apply_edit|run_edit|
                     publish_project|note_project_replaced)\s*\(/x;
  my $in_block = 0;
  while (my $raw = <$fh>) {
    chomp $raw;
    my $code = $raw;
    if ($in_block) { next unless $code =~ s{^.*?\*/}{}; $in_block = 0; }
    $code =~ s{"(?:\\.|[^"\\])*"}{""}g;
    $code =~ s{\x27(?:\\.|[^\x27\\])\x27}{\x27 \x27}g;
    $code =~ s{/\*.*?\*/}{ }g;
    $code =~ s{//.*}{};
    if ($code =~ s{/\*.*}{}) { $in_block = 1; }
    my $hit = $code =~ $edit_call
      || $code =~ /(?:$root|$acc)$seg*(?:$write|$mutate)/
      || $code =~ /(?:\+\+|--)\s*(?:$id\s*(?:\.|->)\s*)+(?:project|undo_stack|redo_stack|project_generation)\b/
      || $code =~ /\bstd::(?:move|swap|exchange)\s*\([^;]*$root/;
    if (!$hit) {
      # Not-const bindings of a song record: the text before the type must not end in "const".
      while ($code =~ /(?<![\w:])($record)\s*[&*]+\s*$id\s*(?:=|\(|\{|:)/g) {
        my ($type, $at, $end) = ($1, $-[0], $+[0]);
        next if substr($code, 0, $at) =~ /\bconst\s*$/;
        my $rest = substr($code, $end);
        if ($type eq "Project" || $rest =~ /$root|$acc/) { $hit = 1; last; }
      }
    }
    if (!$hit) {
      # A non-const Project& or Project* anywhere: a parameter takes the whole song to change it.
      while ($code =~ /(?<![\w:])Project\s*[&*]/g) {
        next if substr($code, 0, $-[0]) =~ /\bconst\s*$/;
        $hit = 1; last;
      }
    }
    next unless $hit;
    (my $shown = $raw) =~ s{//.*}{};
    $shown =~ s/^\s+|\s+$//g;
    print "$file:$.: $shown\n";
  }
')

# Allowed entries "FILE: CODE", compared with "FILE: CODE" of each write found.
known=$( { grep -vE '^\s*(#|$)' "$allowed" 2>/dev/null || true; } | sed -E 's/\s+$//' | sort -u)
writes=$(sed -E 's/^([^:]+):[0-9]+: /\1: /' <<<"$found" | sed '/^$/d' | sort -u)
faults=0
fault() {  # fault HEADING LINES: names the lines under their heading, when there are any
  [ -n "$2" ] || return 0
  echo "$1"
  sed 's/^/  /' <<<"$2"
  faults=1
}
fault "listed in $(basename "$allowed") but no longer written (remove these lines):" \
  "$(comm -13 <(printf '%s\n' "$writes") <(printf '%s\n' "$known") | sed '/^$/d')"
fault "project writes outside src/edit/ (call an edit command instead):" \
  "$(awk 'NR == FNR { if (NF) known[$0] = 1; next }
    NF { line = $0; sub(/:[0-9]+: /, ": ", line); if (!(line in known)) print }' \
    <(printf '%s\n' "$known") <(printf '%s\n' "$found"))"
[ $faults -eq 0 ] || exit 1
echo "ok: $(grep -c . <<<"$files") files of $(wc -w <<<"$scope") folders write the song only through src/edit/; $(grep -c . <<<"$known" || true) known writes listed"
