/*
 * Keeps one process-wide record of the module instance and the message loops by thread id, built
 * on the first call of state(). The loops are borrowed pointers, so a loop must be removed before
 * it is destroyed.
 */
#include "shell/AppModule.h"

#include <map>

namespace cartolux {

namespace {

struct ModuleState {
    HINSTANCE instance = nullptr;
    std::map<DWORD, MessageLoop*> loops;
};

ModuleState& state() {
    static ModuleState module;
    return module;
}

}  // namespace

void initModule(HINSTANCE instance) { state().instance = instance; }

void termModule() {
    state().loops.clear();
    state().instance = nullptr;
}

HINSTANCE moduleInstance() {
    return state().instance ? state().instance : GetModuleHandleA(nullptr);
}

void enterLoop(MessageLoop& loop) { state().loops[GetCurrentThreadId()] = &loop; }

void removeLoop() { state().loops.erase(GetCurrentThreadId()); }

// Looks up with find, so asking adds no empty entry.
MessageLoop* currentLoop() {
    const auto found = state().loops.find(GetCurrentThreadId());
    return found == state().loops.end() ? nullptr : found->second;
}

}  // namespace cartolux
