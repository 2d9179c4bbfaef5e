// Packages: created from package infos or from the names of host-language classes.
#include "Registry.hpp"

#include <qcos/COSPackage.hpp>

namespace qcos {

// Builds the package tree and records where classes come from. The add functions take ownership of
// the info passed in and file it under a package, which ensurePackage creates on demand along with
// its missing parents. Packages are found by full dotted name in the registry, which owns them all
// in one flat list, while parents keep plain pointers to their children.
COSPackage::~COSPackage() = default;

// Only looks up; an unknown name gives null and creates nothing.
COSPackage* COSPackage::getPackage(const COSNameID& name) {
    Registry& r = registry();
    auto it = r.packages.find(name.str());
    return it != r.packages.end() ? it->second : nullptr;
}

COSPackage* COSPackage::ensurePackage(const std::string& dottedName) {
    Registry& r = registry();
    auto it = r.packages.find(dottedName);
    if (it != r.packages.end()) {
        return it->second;
    }
    auto dot = dottedName.rfind('.');
    // Parents come first by recursion: "a.b.c" ensures "a.b", which ensures "a". A name without a
    // dot ends the recursion and has no parent.
    COSPackage* parent =
        dot == std::string::npos ? nullptr : ensurePackage(dottedName.substr(0, dot));
    auto pkg = std::make_unique<COSPackage>(dottedName, parent);
    COSPackage* raw = pkg.get();
    if (parent == nullptr) {
        r.topPackages.push_back(std::move(pkg));
    } else {
        parent->subs_.push_back(raw);
        r.topPackages.push_back(std::move(pkg)); // the registry owns every package
    }
    r.packages[dottedName] = raw;
    return raw;
}

void COSPackage::addPackage(COSPackageInfo* info) {
    std::unique_ptr<COSPackageInfo> owned(info);
    COSPackage* pkg = ensurePackage(owned->getName());
    COSPackageInfo* raw = owned.get();
    pkg->infos_.push_back(std::move(owned));
    // Runs last, when the info is already stored in its package. The raw pointer is needed because
    // the move above emptied owned.
    raw->initialize(pkg);
}

void COSPackage::addSubPackageInfo(COSPackageInfo* info) {
    std::unique_ptr<COSPackageInfo> owned(info);
    // The info's name is relative to this package: "sub" added to "top" becomes "top.sub".
    COSPackage* pkg = ensurePackage(name_ + "." + owned->getName());
    COSPackageInfo* raw = owned.get();
    pkg->infos_.push_back(std::move(owned));
    raw->initialize(pkg);
}

void COSPackage::addClassInfo(COSClassInfo* info) {
    std::unique_ptr<COSClassInfo> owned(info);
    COSNameID full(name_ + "." + owned->getName());
    Registry& r = registry();
    if (r.sources.count(full) != 0) {
        // Raised before anything is recorded, so the first class keeps its entry and owned frees
        // the rejected info.
        hostError("duplicateClass", {full.str()});
    }
    ClassSource src;
    src.info = owned.get();
    src.package = name_;
    r.sources.emplace(full, src);
    classInfos_.push_back(owned.release()); // owned by the package (for the process's life)
}

// Lists only classes added through addClassInfo on this package, in the order added and with full
// names; subpackages are not searched.
std::vector<std::string> COSPackage::getClassNames() const {
    std::vector<std::string> names;
    for (const COSClassInfo* ci : classInfos_) {
        names.push_back(name_ + "." + ci->getName());
    }
    return names;
}

} // namespace qcos
