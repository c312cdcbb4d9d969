#pragma once
// The block renderer's state that lives from block to block.
namespace quivertane {

struct Renderer {};

}  // namespace quivertane
