#pragma once
// One entry of the undo history: a whole project, held as a tree of shared, immutable pieces
// (tracks, clips, and runs of notes and automation points). Making a snapshot reuses every
// piece that equals one of the snapshot it is made against, so an entry costs what changed
// since then, and a whole history of small edits stays small.
#include <memory>

#include "model/project.h"

namespace quivertane {

struct SnapshotTree;

struct UndoSnapshot {
  std::shared_ptr<const SnapshotTree> tree;  // never null once made
};

// The project as a snapshot, sharing every piece equal (as the records compare) to one of
// `basis`, when there is one.
UndoSnapshot make_undo_snapshot(const Project& project, const UndoSnapshot* basis = nullptr);

// The whole project the snapshot holds, as plain records again.
Project restore_project(const UndoSnapshot& snapshot);

}  // namespace quivertane
