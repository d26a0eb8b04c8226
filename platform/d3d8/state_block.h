// State blocks: a set of states (StateMask) with their values, recorded or created by type.
#pragma once

#include "device_state.h"

namespace d3d8 {

struct StateBlock {
    StateBlock();
    ~StateBlock();
    StateBlock(const StateBlock&) = delete;
    StateBlock& operator=(const StateBlock&) = delete;

    StateMask mask;
    DeviceState values;
};

// Copies the states in `mask` from one state to another, moving binding references
// from the objects `to` held to the ones it now holds.
void CopyMaskedState(const StateMask& mask, const DeviceState& from, DeviceState* to);

// Drops every binding a state holds (textures, streams, indices).
void ReleaseBindings(DeviceState* state);

// Binding helpers: the new object gains a binding reference before the old one loses its
// own, so rebinding the same object never frees it.
template <typename T>
void Rebind(T*& slot, T* value)
{
    if (slot == value) return;
    if (value) value->Bind();
    T* old = slot;
    slot = value;
    if (old) old->Unbind();
}

}  // namespace d3d8
