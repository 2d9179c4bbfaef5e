// "quarn.mixin.util.PropertyGroup", "quarn.mixin.CustomDisplay" and the group helpers of System
// classes: what the object display of a System object builds its listing from.
//
//   group = quarn.mixin.util.PropertyGroup({'Gain', 'Limit'}, 'Settings')
//   group.NumProperties                                      -> 2
//   displayPropertyGroups(obj, group)   prints   "   Settings\n     Gain: 2\n    Limit: 10\n\n"
#include "Display.hpp"

#include <algorithm>
#include <string>
#include <vector>

#include <fl/i18n/MessageCatalog.hpp>
#include <host/HostFunctions.hpp>
#include <host/Output.hpp>
#include <qcos/COSClass.hpp>
#include <qcos/om.hpp>
#include <qx/qxArray.hpp>

namespace host::framework {

namespace {

using authoring::Call;
using authoring::ClassDef;
using authoring::Method;
using authoring::Prop;

constexpr const char* kPropertyGroupClass = "quarn.mixin.util.PropertyGroup";

// A property of a group as the display lists it: its name and, once read, its value.
struct ListedProperty {
    std::string name;
    matrix::unique_array value;
};

std::string textOf(const qxArray* a) {
    if (qxIsStringArray(a)) {
        const std::u16string* text = qxIsScalar(a) ? qxGetStringElement(a, 0) : nullptr;
        return text != nullptr ? fl::i18n::to_narrow(*text) : std::string();
    }
    return qxIsChar(a) ? qxArrayToUTF8(a) : std::string();
}

// The names a property list gives: the char rows of a cell, the elements of a string array, the
// fields of a struct. Anything else lists nothing.
std::vector<std::string> namesOf(const qxArray* list) {
    std::vector<std::string> names;
    if (qxIsStruct(list)) {
        for (int f = 0; f < qxGetNumberOfFields(list); ++f) {
            names.emplace_back(qxGetFieldNameByNumber(list, f));
        }
    } else if (qxIsCell(list) || qxIsStringArray(list)) {
        for (std::size_t i = 0; i < qxGetNumberOfElements(list); ++i) {
            names.push_back(qxIsCell(list)
                                ? textOf(qxGetCell(list, i))
                                : fl::i18n::to_narrow(qxGetStringElement(list, i) != nullptr
                                                          ? *qxGetStringElement(list, i)
                                                          : std::u16string()));
        }
    } else if (qxIsChar(list) && !qxIsEmpty(list)) {
        names.push_back(textOf(list));
    }
    return names;
}

qxArray* cellOfNames(const std::vector<std::string>& names) {
    matrix::unique_array cell(qxCreateCellMatrix(1, names.size()));
    for (std::size_t i = 0; i < names.size(); ++i) {
        qxSetCell(cell.get(), i, qxCreateString(names[i].c_str()));
    }
    return cell.release();
}

// A 1-by-1 struct with one field per property holding its value (the values are taken over).
qxArray* structOf(std::vector<ListedProperty>& properties) {
    std::vector<std::string> names;
    names.reserve(properties.size());
    for (const ListedProperty& p : properties) {
        names.push_back(p.name);
    }
    matrix::unique_array s(qxCreateStructMatrix(1, 1, names));
    for (std::size_t i = 0; i < properties.size(); ++i) {
        qxSetFieldByNumber(s.get(), 0, static_cast<int>(i), properties[i].value.release());
    }
    return s.release();
}

// The class's own access: what the display reads and asks of the object.
const qcos::COSClient* ownAccessOf(const qcos::COSInterface* object) {
    return object->getClass()->getDefinitionContext();
}

matrix::unique_array readProperty(qcos::COSInterface* object, const std::string& name) {
    return matrix::unique_array(object->getPropertyArray(name.c_str(), ownAccessOf(object)));
}

// A new group: PropertyGroup(list, title). `list` stays the caller's.
matrix::unique_array makeGroup(const qxArray* list, const std::string& title) {
    matrix::unique_array titleText(qxCreateString(title.c_str()));
    qxArray* in[] = {const_cast<qxArray*>(list), titleText.get()};
    return matrix::unique_array(host::construct(kPropertyGroupClass, 2, in));
}

// A 1-by-n array of the groups (each one object array of one group).
qxArray* groupArray(const std::vector<matrix::unique_array>& groups) {
    std::vector<qcos::COSInterface*> elements;
    elements.reserve(groups.size());
    for (const matrix::unique_array& g : groups) {
        elements.push_back(qxGetObjectElement(g.get(), 0));
    }
    return qxCreateObjectArray(kPropertyGroupClass, elements);
}

bool isEmptyGroups(const qxArray* groups) { return groups == nullptr || qxIsEmpty(groups); }

// Whether the object's isInactiveProperty answers true for the property (asked with `client`).
bool isInactive(const qxArray* objectArray, const std::string& name,
                const qcos::COSClient* client) {
    matrix::unique_array nameText(qxCreateString(name.c_str()));
    qxArray* in[] = {const_cast<qxArray*>(objectArray), nameText.get()};
    qxArray* out[] = {nullptr};
    host::callMethod("isInactiveProperty", 1, out, 2, in, client);
    const matrix::unique_array answer(out[0]);
    const qxArray* a = answer.get();
    return a != nullptr && qxGetNumberOfElements(a) > 0 &&
           (qxIsLogical(a) || qxIsNumeric(a) || qxIsChar(a)) && qxGetElementAsDouble(a, 0) != 0.0;
}

// ---- PropertyGroup ----

// PropertyGroup(propertyList, title): a list of names (a cell of char rows or a string array) or
// a struct of names and values, and an optional title.
void constructGroup(Call& c) {
    const qcos::COSClient* own = c.definitionContext();
    if (c.nargin() >= 2 && c.in(1) != nullptr) {
        const qxArray* list = c.in(1);
        matrix::unique_array kept(qxIsStruct(list) ? qxDuplicateArray(list)
                                                   : cellOfNames(namesOf(list)));
        c.self()->setPropertyArray("PropertyList", kept.get(), own);
    }
    if (c.nargin() >= 3 && c.in(2) != nullptr) {
        matrix::unique_array title(qxCreateString(textOf(c.in(2)).c_str()));
        c.self()->setPropertyArray("Title", title.get(), own);
    }
}

void countProperties(Call& c) {
    matrix::unique_array list(c.self()->getPropertyArray("PropertyList", c.definitionContext()));
    c.setOut(0, qxCreateDoubleScalar(static_cast<double>(namesOf(list.get()).size())));
}

void declarePropertyGroup() {
    ClassDef(kPropertyGroupClass)
        .inherits("handle")
        .property(Prop("Title").defaultValue(qxCreateString("")).setAccess(qcos::kAccessPrivate))
        .property(Prop("PropertyList")
                      .defaultValue(qxCreateCellMatrix(0, 0))
                      .setAccess(qcos::kAccessPrivate))
        .property(Prop("NumProperties")
                      .dependent()
                      .setAccess(qcos::kAccessPrivate)
                      .getMethod(countProperties))
        .method(Method("PropertyGroup").in("propertyList").in("title").body(constructGroup))
        .define();
}

// ---- CustomDisplay ----

// getHeader(obj): "  <class> with properties:", or "  handle to deleted <class>" for a deleted
// object; one line.
void mixinHeader(Call& c) {
    const std::string className = qxGetClassName(c.in(0));
    const qcos::COSInterface* self = omGetArrayElement(c.in(0), 0);
    const std::string header = self != nullptr && self->isDeleted()
                                   ? "  handle to deleted " + className + "\n"
                                   : "  " + className + " with properties:\n";
    c.setOut(0, qxCreateString(header.c_str()));
}

// The properties of group i with their values: a struct list gives its own values, a list of
// names the object's current values.
std::vector<ListedProperty> listedProperties(const qxArray* groups, std::size_t i,
                                             qcos::COSInterface* object) {
    matrix::unique_array list(qxGetPropertyShared(groups, i, "PropertyList"));
    std::vector<ListedProperty> properties;
    for (const std::string& name : namesOf(list.get())) {
        ListedProperty p{name, nullptr};
        if (qxIsStruct(list.get())) {
            p.value.reset(qxDuplicateArray(qxGetField(list.get(), 0, name.c_str())));
        } else if (object != nullptr) {
            p.value = readProperty(object, name);
        }
        properties.push_back(std::move(p));
    }
    return properties;
}

// displayPropertyGroups(obj, groups): each group with properties as an optional title line and
// one line per property, the names right-aligned, then an empty line. Groups without properties
// print nothing.
void displayPropertyGroups(Call& c) {
    const qxArray* groups = c.in(1);
    if (isEmptyGroups(groups) || !qxIsA(groups, kPropertyGroupClass)) {
        return;
    }
    services::io::OutputStream& out = services::io::uout();
    for (std::size_t i = 0; i < qxGetNumberOfElements(groups); ++i) {
        const std::vector<ListedProperty> properties = listedProperties(groups, i, c.self());
        if (properties.empty()) {
            continue;
        }
        matrix::unique_array title(qxGetPropertyShared(groups, i, "Title"));
        if (!textOf(title.get()).empty()) {
            out << "   " << textOf(title.get()) << services::io::GetNewline();
        }
        std::size_t width = 0;
        for (const ListedProperty& p : properties) {
            width = std::max(width, p.name.size());
        }
        for (const ListedProperty& p : properties) {
            out << "    " << std::string(width - p.name.size(), ' ') << p.name << ": "
                << services::io::formatValue(p.value.get()) << services::io::GetNewline();
        }
        out << services::io::GetNewline();
    }
}

// ---- the group helpers of System classes ----

// The properties a display of the object lists, in the class's member order: public to read,
// visible and not abstract; the short display only those also public to set. Inactive ones
// (the object's isInactiveProperty) are left out.
struct DefaultLists {
    std::vector<std::string> shortList;
    std::vector<std::string> longList;
};

DefaultLists defaultLists(const Call& c) {
    DefaultLists lists;
    qcos::COSIterator members = c.self()->getClass()->getProperties();
    while (members.hasMoreElements()) {
        const qcos::COSInterfacePtr member = members.nextElement();
        const qcos::COSPropInfo* info = qcos::cosiToProp(member.get());
        if (info == nullptr || info->getMemberGetAccess() != qcos::kAccessPublic ||
            !info->isVisible() || info->isAbstract() ||
            isInactive(c.in(0), info->getName(), c.definitionContext())) {
            continue;
        }
        lists.longList.emplace_back(info->getName());
        if (info->getMemberSetAccess() == qcos::kAccessPublic) {
            lists.shortList.emplace_back(info->getName());
        }
    }
    return lists;
}

bool isDeletedObject(const Call& c) {
    const qcos::COSInterface* self = omGetArrayElement(c.in(0), 0);
    return self == nullptr || self->isDeleted();
}

// One untitled group of `names`.
qxArray* untitledGroup(const std::vector<std::string>& names) {
    matrix::unique_array list(cellOfNames(names));
    std::vector<matrix::unique_array> groups;
    groups.push_back(makeGroup(list.get(), ""));
    return groupArray(groups);
}

// [groups, shortOmitsProperties] = getDefaultCustomDisplayPropertyGroups(obj, isLong). A deleted
// object has no groups.
void defaultPropertyGroups(Call& c) {
    const bool isLong = c.in(1) != nullptr && qxGetNumberOfElements(c.in(1)) > 0 &&
                        qxGetElementAsDouble(c.in(1), 0) != 0.0;
    if (isDeletedObject(c)) {
        c.setOut(0, qxCreateDoubleMatrix(0, 0));
        c.setOut(1, qxCreateLogicalScalar(false));
        return;
    }
    const DefaultLists lists = defaultLists(c);
    c.setOut(0, untitledGroup(isLong ? lists.longList : lists.shortList));
    c.setOut(1, qxCreateLogicalScalar(!isLong && lists.shortList.size() < lists.longList.size()));
}

// groups = removeInactivePropertiesFromPropertyGroups(obj, groups): the groups without the
// properties the object reports inactive. A group that loses none is kept as the same object (so
// that groups can be compared by identity); one that does is a new group. Empty groups come back
// as they are.
void removeInactiveProperties(Call& c) {
    const qxArray* groups = c.in(1);
    if (isEmptyGroups(groups)) {
        c.setOut(0, groups != nullptr ? qxDuplicateArray(groups) : qxCreateDoubleMatrix(0, 0));
        return;
    }
    std::vector<matrix::unique_array> made; // the new groups, alive until the result holds them
    std::vector<qcos::COSInterface*> elements;
    for (std::size_t i = 0; i < qxGetNumberOfElements(groups); ++i) {
        matrix::unique_array list(qxGetPropertyShared(groups, i, "PropertyList"));
        matrix::unique_array title(qxGetPropertyShared(groups, i, "Title"));
        std::vector<ListedProperty> active;
        for (const std::string& name : namesOf(list.get())) {
            if (isInactive(c.in(0), name, c.definitionContext())) {
                continue;
            }
            ListedProperty p{name, nullptr};
            if (qxIsStruct(list.get())) {
                p.value.reset(qxDuplicateArray(qxGetField(list.get(), 0, name.c_str())));
            }
            active.push_back(std::move(p));
        }
        if (active.size() == namesOf(list.get()).size()) {
            elements.push_back(omGetArrayElement(groups, i));
            continue;
        }
        std::vector<std::string> names;
        for (const ListedProperty& p : active) {
            names.push_back(p.name);
        }
        matrix::unique_array newList(qxIsStruct(list.get()) ? structOf(active)
                                                            : cellOfNames(names));
        made.push_back(makeGroup(newList.get(), textOf(title.get())));
        elements.push_back(qxGetObjectElement(made.back().get(), 0));
    }
    c.setOut(0, qxCreateObjectArray(kPropertyGroupClass, elements));
}

// groups = convertToTrueFalseStructPropertyGroups(obj, groups): every group again, its list a
// 1-by-1 struct of the properties' current values (read with the object's class's access), so
// that logical values show as true and false. Empty groups give the 0-by-0 double.
void convertGroupsToValues(Call& c) {
    const qxArray* groups = c.in(1);
    if (isEmptyGroups(groups)) {
        c.setOut(0, qxCreateDoubleMatrix(0, 0));
        return;
    }
    std::vector<matrix::unique_array> converted;
    for (std::size_t i = 0; i < qxGetNumberOfElements(groups); ++i) {
        std::vector<ListedProperty> properties = listedProperties(groups, i, c.self());
        matrix::unique_array title(qxGetPropertyShared(groups, i, "Title"));
        matrix::unique_array values(structOf(properties));
        converted.push_back(makeGroup(values.get(), textOf(title.get())));
    }
    c.setOut(0, groupArray(converted));
}

} // namespace

void declareCustomDisplay() {
    declarePropertyGroup();
    ClassDef("quarn.mixin.CustomDisplay")
        .inherits("handle")
        .attr("Abstract")
        .method(Method("getHeader")
                    .in("obj")
                    .out("header")
                    .access(qcos::kAccessProtected)
                    .body(mixinHeader))
        .method(Method("displayPropertyGroups")
                    .in("obj")
                    .in("groups")
                    .access(qcos::kAccessProtected)
                    .body(displayPropertyGroups))
        .define();
}

Method defaultPropertyGroupsMethod() {
    return Method("getDefaultCustomDisplayPropertyGroups")
        .in("obj")
        .in("isLong")
        .out("groups")
        .out("shortOmitsProperties")
        .access(qcos::kAccessProtected)
        .body(defaultPropertyGroups);
}

Method removeInactivePropertiesMethod() {
    return Method("removeInactivePropertiesFromPropertyGroups")
        .in("obj")
        .in("groups")
        .out("groups")
        .access(qcos::kAccessProtected)
        .body(removeInactiveProperties);
}

Method convertGroupsToValuesMethod() {
    return Method("convertToTrueFalseStructPropertyGroups")
        .in("obj")
        .in("groups")
        .out("groups")
        .access(qcos::kAccessProtected)
        .body(convertGroupsToValues);
}

} // namespace host::framework
