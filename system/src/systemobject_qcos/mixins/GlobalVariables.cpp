// The global-variable steps around the author methods that the System block calls, and the
// check of a data store that a method does not declare global.
#include "mixins/GlobalVariables.hpp"

#include <cstddef>
#include <memory>
#include <vector>

#include <dvsv/Diagnostic.hpp>
#include <in/Workspace.hpp>
#include <qx/qxArray.hpp>
#include <resource_core/BaseMsgID.hpp>
#include <sysobj/DataTypeManager.hpp>
#include <sysobj/ErrorHandling.hpp>
#include <sysobj/GlobalVarsInfoCache.hpp>

#include "core/CatalogMessages.hpp"
#include "core/ImplCallSupport.hpp"
#include "core/MetaRecords.hpp"
#include "mixins/NondirectClass.hpp"

namespace soqcos::impl {

const std::string excludedGlobalName = "zvDB";

namespace {

// The names of the global workspace's variables, in its order. The walk ends before anything
// changes the workspace, so the names can be used while it changes.
std::vector<std::string> globalWorkspaceNames() {
    std::vector<std::string> names;
    const char* name = nullptr;
    for (bool more = inGetSeqVarPtrsFromGlobalWS(true, &name, nullptr); more;
         more = inGetSeqVarPtrsFromGlobalWS(false, &name, nullptr)) {
        names.emplace_back(name);
    }
    return names;
}

// Empties the loaded-globals map (destroying its values) when it ends.
class LoadedGlobalsClear {
public:
    explicit LoadedGlobalsClear(sysobj::SysObj& sysObj) : sysObj_(sysObj) {}
    ~LoadedGlobalsClear() { sysObj_.loadedGlobals().clear(); }
    LoadedGlobalsClear(const LoadedGlobalsClear&) = delete;
    LoadedGlobalsClear& operator=(const LoadedGlobalsClear&) = delete;

private:
    sysobj::SysObj& sysObj_;
};

// The comparison of one global's value after the call with the value it was given. The first
// difference puts the host's globals back and raises; the message holds copies of every text
// and number, made before the workspace is cleared.
class GlobalComparison {
public:
    GlobalComparison(Instance& instance, GlobalSnapshot& snapshot)
        : instance_(instance), snapshot_(snapshot) {}

    void compare(const qxArray* previous, const qxArray* current, const std::string& name) const {
        if (qxIsStruct(current)) {
            compareStructFields(previous, current, name);
            return;
        }
        if (qxIsStruct(previous)) {
            fail(QUARN::system::globalTypeChangedSummary(name));
        }
        const int previousId = sysobj::DataTypeManager::getDTypeIdFromQxArray(previous);
        const int currentId = sysobj::DataTypeManager::getDTypeIdFromQxArray(current);
        if (previousId != currentId) {
            reportTypeChange(previousId, currentId, name);
        }
        // Values without a data-type id of their own (char, cell, string arrays, objects of
        // classes other than enumerations) change type when their class changes.
        if (previousId == sysobj::DataTypeManager::kUnknown &&
            qxGetClassName(previous) != qxGetClassName(current)) {
            fail(QUARN::system::globalTypeChangedSummary(name));
        }
        const bool previousComplex = qxIsComplex(previous);
        const bool currentComplex = qxIsComplex(current);
        if (!previousComplex && currentComplex) {
            fail(QUARN::system::globalChangedRealVsCplx(name));
        }
        if (previousComplex && !currentComplex) {
            fail(QUARN::system::globalChangedCplxVsReal(name));
        }
        const std::vector<std::size_t>& previousDims = qxGetDimensions(previous);
        const std::vector<std::size_t>& currentDims = qxGetDimensions(current);
        if (previousDims.size() != currentDims.size()) {
            fail(
                QUARN::system::globalNumDimsChanged(name, previousDims.size(), currentDims.size()));
        }
        for (std::size_t k = 0; k < currentDims.size(); ++k) {
            if (previousDims[k] != currentDims[k]) {
                fail(QUARN::system::globalDimsChanged(name, k, previousDims[k], currentDims[k]));
            }
        }
    }

private:
    void compareStructFields(const qxArray* previous, const qxArray* current,
                             const std::string& name) const {
        if (!qxIsStruct(previous)) {
            reportTypeChange(sysobj::DataTypeManager::getDTypeIdFromQxArray(previous),
                             sysobj::DataTypeManager::getDTypeIdFromQxArray(current), name);
        }
        if (qxGetNumberOfElements(previous) != qxGetNumberOfElements(current)) {
            fail(QUARN::system::globalTypeChangedSummary(name));
        }
        const int previousFields = qxGetNumberOfFields(previous);
        const int currentFields = qxGetNumberOfFields(current);
        if (previousFields != currentFields) {
            fail(QUARN::system::globalNumberOfFieldsChanged(name, previousFields, currentFields));
        }
        const std::size_t elements = qxGetNumberOfElements(current);
        for (int field = 0; field < currentFields; ++field) {
            const std::string currentField = qxGetFieldNameByNumber(current, field);
            const std::string previousField = qxGetFieldNameByNumber(previous, field);
            if (currentField != previousField) {
                fail(QUARN::system::globalFieldNamesChanged(name, currentField, previousField));
            }
            std::string fieldName = name;
            fieldName.append(".").append(currentField);
            for (std::size_t i = 0; i < elements; ++i) {
                compare(qxGetFieldByNumber(previous, i, field),
                        qxGetFieldByNumber(current, i, field), fieldName);
            }
        }
    }

    void reportTypeChange(int previousId, int currentId, const std::string& name) const {
        if (sysobj::DataTypeManager::isBuiltInDataType(previousId) &&
            sysobj::DataTypeManager::isBuiltInDataType(currentId)) {
            fail(QUARN::system::globalTypeChangedDetailed(
                name, sysobj::DataTypeManager::getDataTypeNameStr(previousId),
                sysobj::DataTypeManager::getDataTypeNameStr(currentId)));
        }
        fail(QUARN::system::globalTypeChangedSummary(name));
    }

    [[noreturn]] void fail(const resource_core::BaseMsgID& msg) const {
        restoreGlobals(instance_, snapshot_);
        sysObjHandleError(msg, true);
    }

    Instance& instance_;
    GlobalSnapshot& snapshot_;
};

} // namespace

GlobalNames globalNamesOfMethod(const Instance& instance, const char* method) {
    const sysobj::SysObj& sysObj = *instance.getSysObj();
    if (sysObj.inSystemBlock == 0) {
        return {};
    }
    return sysObj.getGlobalDSMStringByMethodConst(method);
}

void snapshotGlobals(Instance& instance, GlobalSnapshot& snapshot) {
    sysobj::SysObj& sysObj = *instance.getSysObj();
    inWorkspace* temporary = sysObj.getTempWSPointer();
    // hostGlobalsAside set: this is a call nested inside one that has the host's globals aside
    // already; that outer call keeps them and puts them back. A snapshot that holds them takes
    // none again.
    if (sysObj.inSystemBlock == 0 || temporary == nullptr || sysObj.hostGlobalsAside != 0 ||
        snapshot.holdsHostGlobals()) {
        return;
    }
    inWorkspace* global = inGetGlobalWorkSpacePointer();
    inClearArraysInDesiredWS(temporary);
    try {
        for (const std::string& name : globalWorkspaceNames()) {
            if (name == excludedGlobalName || snapshot.names_.count(name) != 0) {
                continue;
            }
            inAssignInDesiredWS(temporary, name.c_str(),
                                inGetValueFromWorkspace(global, name.c_str()));
            snapshot.names_.insert(name);
        }
    } catch (...) {
        // The host's globals are all still in place: nothing was moved.
        inClearArraysInDesiredWS(temporary);
        snapshot.names_.clear();
        throw;
    }
    inClearArraysInDesiredWS(global);
    // The host's globals are aside: hostGlobalsAside is 1 until restoreGlobals (or the
    // snapshot's end) puts it back.
    snapshot.aside_.emplace(sysObj.hostGlobalsAside, std::uint8_t{1});
}

void loadGlobalsIntoMethodWorkspace(Instance& instance, const GlobalNames& names,
                                    const GlobalSnapshot& snapshot) {
    sysobj::SysObj& sysObj = *instance.getSysObj();
    const std::shared_ptr<sysobj::GlobalVarsInfoCache> cache = sysObj.getGlobalVarsInfoCache();
    if (!snapshot.holdsHostGlobals() || cache == nullptr) {
        return;
    }
    auto& loaded = sysObj.loadedGlobals();
    // Nothing of an earlier call is compared with this one's values.
    loaded.clear();
    if (sysObj.runtimeGlobals != 0) {
        cache->setNames(names);
    }
    inWorkspace* global = inGetGlobalWorkSpacePointer();
    try {
        for (const std::string& name : cache->names()) {
            if (name == excludedGlobalName) {
                continue;
            }
            matrix::unique_array value(cache->value(name));
            if (value == nullptr) {
                continue; // nothing kept for it: the method finds no such global
            }
            inAssignInDesiredWS(global, name.c_str(), value.get());
            loaded[name] = std::move(value);
        }
    } catch (...) {
        loaded.clear();
        throw;
    }
}

void checkGlobalsAfterCall(Instance& instance, const GlobalNames& names, GlobalSnapshot& snapshot) {
    sysobj::SysObj& sysObj = *instance.getSysObj();
    const std::shared_ptr<sysobj::GlobalVarsInfoCache> cache = sysObj.getGlobalVarsInfoCache();
    if (!snapshot.holdsHostGlobals() || cache == nullptr) {
        return;
    }
    const LoadedGlobalsClear clearLoaded(sysObj);
    try {
        if (sysObj.runtimeGlobals != 0) {
            cache->setNames(names);
        }
        const std::set<std::string> known = cache->names();
        auto& loaded = sysObj.loadedGlobals();
        inWorkspace* global = inGetGlobalWorkSpacePointer();
        const GlobalComparison comparison(instance, snapshot);
        std::size_t compared = 0;
        for (const std::string& name : globalWorkspaceNames()) {
            if (name == excludedGlobalName) {
                continue;
            }
            auto previous = loaded.find(name);
            if (known.count(name) == 0 || previous == loaded.end() || previous->second == nullptr) {
                sysObjHandleWarning(QUARN::system::globalAddedInDebug(name));
                continue;
            }
            const qxArray* current = inGetValueFromWorkspace(global, name.c_str());
            comparison.compare(previous->second.get(), current, name);
            cache->store(name, current);
            // Only the method's own globals make up for its names: a compared global of the
            // cache that the method does not name leaves a cleared one of the method missing.
            if (names.count(name) != 0) {
                ++compared;
            }
        }
        if (compared < names.size()) {
            for (const std::string& name : names) {
                if (name != excludedGlobalName &&
                    inGetValueFromWorkspace(global, name.c_str()) == nullptr) {
                    sysObjHandleWarning(QUARN::system::globalMissingInDebug(name));
                }
            }
        }
    } catch (...) {
        restoreGlobals(instance, snapshot);
        throw;
    }
}

void restoreGlobals(Instance& instance, GlobalSnapshot& snapshot) {
    // Nothing held: a snapshot never taken, one of a nested call, or one restored already.
    if (!snapshot.holdsHostGlobals()) {
        return;
    }
    inWorkspace* temporary = instance.getSysObj()->getTempWSPointer();
    inWorkspace* global = inGetGlobalWorkSpacePointer();
    inClearArraysInDesiredWS(global);
    // The temporary workspace keeps every value until all are back, so a restore that fails
    // part way can be run again.
    for (const std::string& name : snapshot.names_) {
        if (name == excludedGlobalName) {
            continue;
        }
        const qxArray* value = inGetValueFromWorkspace(temporary, name.c_str());
        if (value != nullptr) {
            inAssignInDesiredWS(global, name.c_str(), value);
        }
    }
    inClearArraysInDesiredWS(temporary);
    // The values loaded for the call are of no further use (a failing resetImpl is not checked).
    instance.getSysObj()->loadedGlobals().clear();
    // hostGlobalsAside back to 0; a second restore of this snapshot does nothing.
    snapshot.aside_.reset();
}

dvsvDiagnosticImpl* checkGlobalNotDeclared(Instance& instance, const std::string& dataStoreName,
                                           const std::string& methodName) {
    const MetaClass& record = detail::recordOf(instance);
    const bool nondirect = derivesFromNondirect(detail::recordClass(instance));
    bool declares = false;
    if (methodName == "resetImpl") {
        declares = record.hasResetImpl;
    } else if (methodName == "outputImpl") {
        declares = nondirect && record.hasOutputImpl;
    } else if (methodName == "updateImpl") {
        declares = nondirect && record.hasUpdateImpl && record.hasOutputImpl;
    } else if (methodName == "stepImpl") {
        declares = !nondirect && record.hasStepImpl;
    }
    if (!declares) {
        return nullptr;
    }
    std::unique_ptr<dvsvDiagnosticImpl> diagnostic(dvsvCreateDiagnosticFromMessageID(
        QUARN::system::globalNotGlobalVar(dataStoreName, methodName, dataStoreName, methodName)));
    if (dvsvGetNumItemsInDiagnostic(diagnostic.get()) == 0) {
        return nullptr; // the diagnostic without items is destroyed here
    }
    return dvsvConcatenateDiagnosticsNoCheck(nullptr, diagnostic.release());
}

} // namespace soqcos::impl
