// The interpreter's workspaces: an ordered list of named, owned values each.
#include <in/Workspace.hpp>

#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include <foundation/except.hpp>

struct inWorkspace {
    struct Variable {
        std::string name;
        matrix::unique_array value;
    };
    std::vector<Variable> variables; // in the order of their first assignment
    bool isGlobal = false;
    // Walks of the global workspace: the position to answer next, and the change count the
    // walk began under (a change ends it).
    std::size_t walkPosition = 0;
    std::uint64_t walkGeneration = 0;
    std::uint64_t generation = 0;

    Variable* find(const char* name) {
        for (Variable& v : variables) {
            if (v.name == name) {
                return &v;
            }
        }
        return nullptr;
    }
    const Variable* find(const char* name) const {
        for (const Variable& v : variables) {
            if (v.name == name) {
                return &v;
            }
        }
        return nullptr;
    }
};

namespace {

// The debugger's global, which a clear of the global workspace keeps.
constexpr const char* kDebuggerGlobal = "zvDB";

} // namespace

inWorkspace* inGetGlobalWorkSpacePointer() {
    // Never destroyed: the host's globals live as long as the process.
    static auto* global = [] {
        auto* ws = new inWorkspace();
        ws->isGlobal = true;
        return ws;
    }();
    return global;
}

inWorkspace* inCreateWorkspace() { return new inWorkspace(); }

void inDestroyWorkspace(inWorkspace* ws) {
    if (ws != nullptr && !ws->isGlobal) {
        delete ws;
    }
}

const qxArray* inGetValueFromWorkspace(const inWorkspace* ws, const char* name) {
    if (ws == nullptr || name == nullptr) {
        return nullptr;
    }
    const inWorkspace::Variable* v = ws->find(name);
    return v != nullptr ? v->value.get() : nullptr;
}

void inAssignInDesiredWS(inWorkspace* ws, const char* name, const qxArray* value) {
    if (ws == nullptr || name == nullptr || *name == '\0' || value == nullptr) {
        throw foundation::core::except::InternalError(
            "a workspace assignment needs a workspace, a name and a value");
    }
    matrix::unique_array copy(qxDuplicateArray(value));
    ++ws->generation;
    if (inWorkspace::Variable* v = ws->find(name)) {
        v->value = std::move(copy);
        return;
    }
    ws->variables.push_back({name, std::move(copy)});
}

void inClearVariableInDesiredWS(inWorkspace* ws, const char* name) {
    if (ws == nullptr || name == nullptr) {
        return;
    }
    for (auto it = ws->variables.begin(); it != ws->variables.end(); ++it) {
        if (it->name == name) {
            ++ws->generation;
            ws->variables.erase(it);
            return;
        }
    }
}

void inClearArraysInDesiredWS(inWorkspace* ws) {
    if (ws == nullptr) {
        return;
    }
    ++ws->generation;
    std::vector<inWorkspace::Variable> kept;
    if (ws->isGlobal) {
        for (inWorkspace::Variable& v : ws->variables) {
            if (v.name == kDebuggerGlobal) {
                kept.push_back(std::move(v));
            }
        }
    }
    ws->variables.swap(kept); // the values of `kept` (the others) are destroyed here
}

std::size_t inGetNumberOfVariables(const inWorkspace* ws) {
    return ws != nullptr ? ws->variables.size() : 0;
}

bool inGetSeqVarPtrsFromGlobalWS(bool start, const char** name, const qxArray** value) {
    inWorkspace* ws = inGetGlobalWorkSpacePointer();
    if (start) {
        ws->walkPosition = 0;
        ws->walkGeneration = ws->generation;
    }
    const bool more =
        ws->walkGeneration == ws->generation && ws->walkPosition < ws->variables.size();
    const inWorkspace::Variable* v = more ? &ws->variables[ws->walkPosition] : nullptr;
    if (more) {
        ++ws->walkPosition;
    }
    if (name != nullptr) {
        *name = v != nullptr ? v->name.c_str() : nullptr;
    }
    if (value != nullptr) {
        *value = v != nullptr ? v->value.get() : nullptr;
    }
    return more;
}
