// Struct and cell arrays: fields, element values and their ownership.
#include "qx/qxArrayImpl.hpp"

#include <cstring>

namespace except = foundation::core::except;
using namespace qx::detail;

namespace {

// Reads and changes the elements of struct and cell arrays, both of which keep their values as
// owned pointers in one flat list. Getters return borrowed pointers that the container still owns,
// while successful setters take ownership of the value and destroy the one it replaces. Each
// change also takes the array out of its share group through detach.
std::size_t fieldCount(const qxArray* s) { return s->data->fieldNames.size(); }

bool fieldInRange(const qxArray* s, std::size_t i, int field) {
    // The sign is tested before the cast, as a negative field would turn into a huge unsigned
    // number. This also lets the -1 from qxGetFieldNumber be passed in and simply fail.
    return field >= 0 && static_cast<std::size_t>(field) < fieldCount(s) && i < s->numel;
}

matrix::unique_array& slot(qxArray* s, std::size_t i, int field) {
    // With 3 fields, field 1 of element 2 is at 2 * 3 + 1 = 7. There is no range check, so callers
    // go through fieldInRange first.
    return s->data->elements[i * fieldCount(s) + static_cast<std::size_t>(field)];
}

// Replaces an owned element value; the previous one is destroyed (unless it is `value` itself).
void replace(qxArray* container, matrix::unique_array& target, qxArray* value) {
    // For struct and cell arrays detach only drops the group and keeps the storage block, so
    // `target`, a reference into that block, stays valid.
    detach(container);
    if (target.get() != value) {
        target.reset(value);
    }
}

} // namespace

// ---- struct arrays ----

int qxGetNumberOfFields(const qxArray* s) {
    return qxIsStruct(s) ? static_cast<int>(fieldCount(s)) : 0;
}

const char* qxGetFieldNameByNumber(const qxArray* s, int field) {
    if (!qxIsStruct(s) || field < 0 || static_cast<std::size_t>(field) >= fieldCount(s)) {
        return nullptr;
    }
    return s->data->fieldNames[static_cast<std::size_t>(field)].c_str();
}

int qxGetFieldNumber(const qxArray* s, const char* name) {
    if (!qxIsStruct(s) || name == nullptr) {
        return -1;
    }
    const std::vector<std::string>& names = s->data->fieldNames;
    for (std::size_t f = 0; f < names.size(); ++f) {
        if (names[f] == name) {
            return static_cast<int>(f);
        }
    }
    return -1;
}

int qxAddField(qxArray* s, const char* name) {
    if (!qxIsStruct(s) || name == nullptr || !isValidFieldName(name) ||
        qxGetFieldNumber(s, name) >= 0) {
        return -1;
    }
    Storage& d = *s->data;
    const std::size_t oldCount = d.fieldNames.size();
    const std::size_t newCount = oldCount + 1;
    except::translateAllocFailure([&] {
        // Build the new layout first so a failed allocation leaves the array unchanged.
        const std::size_t slots = checkedProduct({s->numel, newCount});
        checkedBytes(slots, sizeof(matrix::unique_array));
        std::vector<matrix::unique_array> grown(slots);
        d.fieldNames.reserve(newCount);
        for (std::size_t i = 0; i < s->numel; ++i) {
            for (std::size_t f = 0; f < oldCount; ++f) {
                // Going from 2 fields to 3, field 0 of element 1 moves from slot 2 to slot 3. The
                // new field's slots, 2 and 5 for two elements, remain null.
                grown[i * newCount + f] = std::move(d.elements[i * oldCount + f]);
            }
        }
        d.elements = std::move(grown);
        d.fieldNames.emplace_back(name); // capacity reserved: cannot throw
    });
    detach(s);
    return static_cast<int>(oldCount);
}

qxArray* qxGetFieldByNumber(const qxArray* s, std::size_t i, int field) {
    if (!qxIsStruct(s) || !fieldInRange(s, i, field)) {
        return nullptr;
    }
    // The cast only serves to reuse slot(); nothing is modified. A field never set yields null,
    // just like an index out of range.
    return slot(const_cast<qxArray*>(s), i, field).get();
}

qxArray* qxGetField(const qxArray* s, std::size_t i, const char* name) {
    return qxGetFieldByNumber(s, i, qxGetFieldNumber(s, name));
}

bool qxSetField(qxArray* s, std::size_t i, const char* name, qxArray* value) {
    const int field = qxGetFieldNumber(s, name);
    if (field < 0 || !fieldInRange(s, i, field)) {
        // On false the value has not been taken over and still belongs to the caller, whereas
        // qxSetFieldByNumber destroys it when it throws.
        return false;
    }
    replace(s, slot(s, i, field), value);
    return true;
}

void qxSetFieldByNumber(qxArray* s, std::size_t i, int field, qxArray* value) {
    // Owned from the first line, so that either throw below frees the value.
    matrix::unique_array owned(value);
    if (!qxIsStruct(s)) {
        throwWrongClass("qxSetFieldByNumber");
    }
    if (!fieldInRange(s, i, field)) {
        throwInvalidIndex();
    }
    replace(s, slot(s, i, field), owned.release());
}

// ---- cell arrays ----

qxArray* qxGetCell(const qxArray* c, std::size_t i) {
    if (!qxIsCell(c) || i >= c->numel) {
        return nullptr;
    }
    return c->data->elements[i].get();
}

void qxSetCell(qxArray* c, std::size_t i, qxArray* value) {
    matrix::unique_array owned(value);
    if (!qxIsCell(c)) {
        throwWrongClass("qxSetCell");
    }
    if (i >= c->numel) {
        throwInvalidIndex();
    }
    // The value is released only after both checks; from here on the cell owns it.
    replace(c, c->data->elements[i], owned.release());
}
