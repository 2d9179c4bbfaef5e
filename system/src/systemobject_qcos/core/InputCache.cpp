// The input-cache bracket.
#include "core/InputCache.hpp"

#include "attributes/SourceSets.hpp"
#include "core/MetaRecords.hpp"

namespace soqcos::impl {

// Brackets may nest on one object: the first to open, at depth 0, stores the argument pointers,
// and the last to close empties them. With three inputs, an outer call stores 3 pointers at depth
// 1, a nested one only raises depth to 2, and the closes go 2, 1, 0.
InputCacheBracket::InputCacheBracket(Instance& instance, int nInArgs,
                                     const qcos::COSValue* inArgs) {
    const MetaClass* record = instance.getMetaClass();
    if (record == nullptr || !hasSourceSets(*record)) {
        return;
    }
    InputCache* cache = instance.pluginData().getOrCreate<InputCache>(kInputCacheKey);
    if (cache->depth == 0) {
        const int n = nInArgs > 0 ? nInArgs : 0;
        cache->inputs.resize(static_cast<std::size_t>(n));
        for (int i = 0; i < n; ++i) {
            cache->inputs[static_cast<std::size_t>(i)] = inArgs[i].array();
        }
    }
    ++cache->depth;
    // Set right after the count is raised, so close() takes back exactly this bracket's count.
    cache_ = cache;
    try {
        syncInputsToPairedProperties(instance);
    } catch (...) {
        // No destructor runs for a bracket whose constructor fails: close it here.
        close();
        throw;
    }
}

InputCacheBracket::~InputCacheBracket() { close(); }

void InputCacheBracket::close() noexcept {
    if (cache_ == nullptr) {
        return;
    }
    if (cache_->depth > 0 && --cache_->depth == 0) {
        cache_->inputs.clear();
    }
    cache_ = nullptr;
}

} // namespace soqcos::impl
