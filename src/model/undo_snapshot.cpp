#include "model/undo_snapshot.h"

#include <bit>
#include <cstdint>
#include <functional>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace quivertane {
namespace {

// ---- hashing: records that compare equal hash alike ----------------------------------

uint64_t mix(uint64_t x) {
  x += 0x9E3779B97F4A7C15ull;
  x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9ull;
  x = (x ^ (x >> 27)) * 0x94D049BB133111EBull;
  return x ^ (x >> 31);
}
uint64_t combine(uint64_t h, uint64_t v) { return mix(h ^ v); }
// -0 compares equal to 0, so both hash as 0.
uint64_t bits(double x) { return x == 0 ? 0 : std::bit_cast<uint64_t>(x); }
uint64_t bits(float x) { return x == 0 ? 0 : std::bit_cast<uint32_t>(x); }
uint64_t text_hash(std::string_view s) { return std::hash<std::string_view>{}(s); }
template <class T>
uint64_t address(const std::shared_ptr<T>& p) {
  return reinterpret_cast<uintptr_t>(p.get());
}

// Items hash with independent products (no chain per item), and a run folds its items in
// with one multiply each; `mix` spreads a run's hash once, at its cut.
uint64_t item_hash(const Note& n) {
  return mix((bits(n.start) * 0x9E3779B97F4A7C15ull) ^ (bits(n.length) * 0xC2B2AE3D27D4EB4Full) ^
             (bits(n.velocity) * 0x165667B19E3779F9ull) ^ n.key);
}
uint64_t item_hash(const AutomationPoint& p) {
  return mix((bits(p.beat) * 0x9E3779B97F4A7C15ull) ^ (bits(p.value) * 0xC2B2AE3D27D4EB4Full));
}
uint64_t fold(uint64_t h, uint64_t item) { return (h ^ item) * 0x100000001B3ull; }

// ---- the pieces ------------------------------------------------------------------------

// A run of consecutive notes or points. Runs end where the content says, not at fixed
// positions, so an inserted or removed note moves only the cuts next to it.
template <class T>
struct Run {
  std::vector<T> items;
  uint64_t hash = 0;
};
template <class T>
using RunList = std::vector<std::shared_ptr<const Run<T>>>;

struct ClipPiece {
  Clip head;  // a MIDI clip's notes live in `notes`; an audio clip keeps its shared buffer
  RunList<Note> notes;
  uint64_t hash = 0;
};

struct LanePiece {
  std::string name;
  RunList<AutomationPoint> points;
};

struct TrackPiece {
  Track head;  // everything but the clips and the automation lanes
  std::vector<LanePiece> lanes;
  std::vector<std::shared_ptr<const ClipPiece>> clips;
  uint64_t hash = 0;
};

}  // namespace

struct SnapshotTree {
  Project head;  // everything but the tracks
  std::vector<std::shared_ptr<const TrackPiece>> tracks;
};

namespace {

// A run ends after an item whose hash has its low six bits clear once it holds RUN_MIN
// items, and at RUN_MAX items at the latest: about 80 items on average.
constexpr size_t RUN_MIN = 16;
constexpr size_t RUN_MAX = 256;
constexpr uint64_t RUN_CUT_MASK = 63;

template <class Piece>
using PieceIndex = std::unordered_map<uint64_t, std::shared_ptr<const Piece>>;

// What a new snapshot may reuse. First each piece of the basis at the same place (the same
// track, clip or lane position): after most edits nearly everything is still there. Where
// that fails, any piece of the basis or of the new snapshot itself by hash (tracks moved,
// notes inserted, copies of a clip); that index is built on first use.
class Pieces {
 public:
  explicit Pieces(const SnapshotTree* basis) : basis_(basis) {}

  const SnapshotTree* basis() const { return basis_; }

  PieceIndex<Run<Note>>& runs(const Note*) { return indexed().note_runs_; }
  PieceIndex<Run<AutomationPoint>>& runs(const AutomationPoint*) { return indexed().point_runs_; }
  PieceIndex<ClipPiece>& clips() { return indexed().clips_; }
  PieceIndex<TrackPiece>& tracks() { return indexed().tracks_; }

 private:
  Pieces& indexed() {
    if (indexed_ || !basis_) return *this;
    indexed_ = true;
    for (const auto& t : basis_->tracks) {
      tracks_.emplace(t->hash, t);
      for (const LanePiece& lane : t->lanes)
        for (const auto& r : lane.points) point_runs_.emplace(r->hash, r);
      for (const auto& c : t->clips) {
        clips_.emplace(c->hash, c);
        for (const auto& r : c->notes) note_runs_.emplace(r->hash, r);
      }
    }
    return *this;
  }

  const SnapshotTree* basis_;
  bool indexed_ = false;
  PieceIndex<Run<Note>> note_runs_;
  PieceIndex<Run<AutomationPoint>> point_runs_;
  PieceIndex<ClipPiece> clips_;
  PieceIndex<TrackPiece> tracks_;
};

// The indexed piece of this hash when `same` accepts it, else `make()`, indexed from now on.
template <class Piece, class Same, class Make>
std::shared_ptr<const Piece> reuse_or_make(PieceIndex<Piece>& index, uint64_t hash, Same same, Make make) {
  if (const auto it = index.find(hash); it != index.end() && same(*it->second)) return it->second;
  std::shared_ptr<const Piece> made = make();
  index.emplace(hash, made);
  return made;
}

template <class T>
const T* at(const std::vector<T>* list, size_t i) {
  return list && i < list->size() ? &(*list)[i] : nullptr;
}

// The items as runs. The runs of `hint` (the same list in the basis) that the items repeat from
// the start are kept as they are: cutting those items again would end each one at the same
// place, the hint's last run excepted, which the end of its list cut. The rest is cut anew.
template <class T>
RunList<T> cut_runs(const std::vector<T>& items, const RunList<T>* hint, Pieces& pieces) {
  RunList<T> out;
  size_t begin = 0;
  for (size_t r = 0; hint && r < hint->size(); ++r) {
    const std::vector<T>& run = (*hint)[r]->items;
    const size_t end = begin + run.size();
    if (end > items.size() || (r + 1 == hint->size() && end != items.size()) ||
        !std::equal(run.begin(), run.end(), items.begin() + static_cast<std::ptrdiff_t>(begin)))
      break;
    out.push_back((*hint)[r]);
    begin = end;
  }
  if (begin == items.size()) return out;

  auto& index = pieces.runs(static_cast<const T*>(nullptr));
  uint64_t h = 0;
  for (size_t i = begin; i < items.size(); ++i) {
    const uint64_t ih = item_hash(items[i]);
    h = fold(h, ih);
    const size_t len = i + 1 - begin;
    if (!((len >= RUN_MIN && (ih & RUN_CUT_MASK) == 0) || len == RUN_MAX || i + 1 == items.size())) continue;
    const auto first = items.begin() + static_cast<std::ptrdiff_t>(begin);
    const auto last = items.begin() + static_cast<std::ptrdiff_t>(i + 1);
    const uint64_t run_hash = mix(h ^ len);
    out.push_back(reuse_or_make(
        index, run_hash, [&](const Run<T>& r) { return std::equal(first, last, r.items.begin(), r.items.end()); },
        [&] { return std::make_shared<const Run<T>>(Run<T>{std::vector<T>(first, last), run_hash}); }));
    begin = i + 1;
    h = 0;
  }
  return out;
}

template <class T>
uint64_t list_hash(uint64_t h, const std::vector<std::shared_ptr<T>>& list) {
  for (const auto& p : list) h = combine(h, address(p));
  return combine(h, list.size());
}

// Clip heads compare without their samples: a buffer is the same when it is the same handle.
bool same_head(const Clip& a, const Clip& b) {
  if (a.name != b.name || a.start != b.start || a.length != b.length || a.content.index() != b.content.index())
    return false;
  const AudioBuffer* x = a.audio();
  return !x || *x == *b.audio();
}

std::shared_ptr<const ClipPiece> clip_piece(const Clip& clip, const std::shared_ptr<const ClipPiece>* hint,
                                            Pieces& pieces) {
  // Every field by name: a field added to Clip does not compile here until it is kept.
  const auto& [name, content, start, length] = clip;
  ClipPiece piece;
  if (const auto* notes = clip.notes()) {
    piece.notes = cut_runs(*notes, hint ? &(*hint)->notes : nullptr, pieces);
    piece.head.content = MidiContent{};
  } else {
    piece.head.content = content;
  }
  piece.head.name = name;
  piece.head.start = start;
  piece.head.length = length;
  const auto same = [&](const ClipPiece& c) { return same_head(c.head, piece.head) && c.notes == piece.notes; };
  if (hint && same(**hint)) return *hint;
  uint64_t h = combine(combine(combine(text_hash(name), bits(start)), bits(length)), content.index());
  if (const AudioBuffer* b = clip.audio()) h = combine(h, address(*b));
  piece.hash = list_hash(h, piece.notes);
  return reuse_or_make(pieces.clips(), piece.hash, same,
                       [&] { return std::make_shared<const ClipPiece>(std::move(piece)); });
}

std::shared_ptr<const TrackPiece> track_piece(const Track& track, const std::shared_ptr<const TrackPiece>* hint,
                                              Pieces& pieces) {
  // Every field by name: a field added to Track does not compile here until it is kept.
  const auto& [name, clips, lanes, color_index, effect_settings, volume, pan, mute, solo, instrument] = track;
  TrackPiece piece;
  piece.head.name = name;
  piece.head.color_index = color_index;
  piece.head.effect_settings = effect_settings;
  piece.head.volume = volume;
  piece.head.pan = pan;
  piece.head.mute = mute;
  piece.head.solo = solo;
  piece.head.instrument = instrument;
  const TrackPiece* old = hint ? hint->get() : nullptr;
  for (size_t i = 0; i < lanes.size(); ++i) {
    const LanePiece* old_lane = old ? at(&old->lanes, i) : nullptr;
    const RunList<AutomationPoint>* hint = old_lane ? &old_lane->points : nullptr;
    piece.lanes.push_back(LanePiece{lanes[i].name, cut_runs(lanes[i].points, hint, pieces)});
  }
  for (size_t i = 0; i < clips.size(); ++i)
    piece.clips.push_back(clip_piece(clips[i], old ? at(&old->clips, i) : nullptr, pieces));
  const auto same = [&](const TrackPiece& t) {
    if (!(t.head == piece.head) || t.clips != piece.clips || t.lanes.size() != piece.lanes.size()) return false;
    for (size_t i = 0; i < t.lanes.size(); ++i)
      if (t.lanes[i].name != piece.lanes[i].name || t.lanes[i].points != piece.lanes[i].points) return false;
    return true;
  };
  if (old && same(*old)) return *hint;
  uint64_t h = combine(combine(combine(text_hash(name), color_index), bits(volume)), bits(pan));
  h = combine(h, (uint64_t{instrument} << 2) | (uint64_t{mute} << 1) | uint64_t{solo});
  for (const LanePiece& lane : piece.lanes) h = list_hash(combine(h, text_hash(lane.name)), lane.points);
  piece.hash = list_hash(h, piece.clips);
  return reuse_or_make(pieces.tracks(), piece.hash, same,
                       [&] { return std::make_shared<const TrackPiece>(std::move(piece)); });
}

template <class T>
std::vector<T> joined(const RunList<T>& runs) {
  size_t n = 0;
  for (const auto& r : runs) n += r->items.size();
  std::vector<T> out;
  out.reserve(n);
  for (const auto& r : runs) out.insert(out.end(), r->items.begin(), r->items.end());
  return out;
}

}  // namespace

UndoSnapshot make_undo_snapshot(const Project& project, const UndoSnapshot* basis) {
  const SnapshotTree* old = basis && basis->tree ? basis->tree.get() : nullptr;
  Pieces pieces(old);
  // Every field by name: a field added to Project does not compile here until it is kept.
  const auto& [tracks, loop_region, bpm, sample_rate] = project;
  SnapshotTree tree;
  tree.head.loop_region = loop_region;
  tree.head.bpm = bpm;
  tree.head.sample_rate = sample_rate;
  tree.tracks.reserve(tracks.size());
  for (size_t i = 0; i < tracks.size(); ++i)
    tree.tracks.push_back(track_piece(tracks[i], old ? at(&old->tracks, i) : nullptr, pieces));
  // Nothing changed at all: the basis itself is the snapshot.
  if (old && old->head == tree.head && old->tracks == tree.tracks) return *basis;
  return UndoSnapshot{std::make_shared<const SnapshotTree>(std::move(tree))};
}

Project restore_project(const UndoSnapshot& snapshot) {
  const SnapshotTree& tree = *snapshot.tree;
  Project p = tree.head;
  p.tracks.reserve(tree.tracks.size());
  for (const auto& piece : tree.tracks) {
    Track t = piece->head;
    t.automation_lanes.reserve(piece->lanes.size());
    for (const LanePiece& lane : piece->lanes)
      t.automation_lanes.push_back(AutomationLane{lane.name, joined(lane.points)});
    t.clips.reserve(piece->clips.size());
    for (const auto& c : piece->clips) {
      Clip clip = c->head;
      if (auto* notes = clip.notes()) *notes = joined(c->notes);
      t.clips.push_back(std::move(clip));
    }
    p.tracks.push_back(std::move(t));
  }
  return p;
}

}  // namespace quivertane
