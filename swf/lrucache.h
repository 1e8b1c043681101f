// A cache with a byte budget that drops the least recently used entries first. Safe to use
// from several threads; values are returned by copy, so they should be cheap to copy
// (implicitly shared images, shared pointers).
#pragma once

#include <functional>
#include <list>
#include <map>
#include <mutex>

namespace swf {

template <typename Key, typename Value> class LruCache {
public:
    explicit LruCache(size_t budget)
        : m_budget(budget)
    {
    }

    // The value kept for key, or the one make() returns with its size in bytes. A value larger
    // than the whole budget is returned without being kept.
    Value get(const Key &key, const std::function<std::pair<Value, size_t>()> &make)
    {
        std::lock_guard lock(m_mutex);
        if (auto it = m_index.find(key); it != m_index.end()) {
            m_entries.splice(m_entries.begin(), m_entries, it->second);
            return it->second->value;
        }
        auto [value, bytes] = make();
        if (bytes > m_budget)
            return value;
        m_entries.push_front({key, value, bytes});
        m_index.emplace(key, m_entries.begin());
        m_used += bytes;
        trim();
        return value;
    }

    bool contains(const Key &key) const
    {
        std::lock_guard lock(m_mutex);
        return m_index.count(key) > 0;
    }

    void setBudget(size_t bytes)
    {
        std::lock_guard lock(m_mutex);
        m_budget = bytes;
        trim();
    }

    size_t budget() const
    {
        std::lock_guard lock(m_mutex);
        return m_budget;
    }

    size_t usedBytes() const
    {
        std::lock_guard lock(m_mutex);
        return m_used;
    }

    size_t count() const
    {
        std::lock_guard lock(m_mutex);
        return m_entries.size();
    }

    // Entries dropped to keep within the budget since the cache was made.
    size_t droppedCount() const
    {
        std::lock_guard lock(m_mutex);
        return m_dropped;
    }

private:
    struct Entry {
        Key key;
        Value value;
        size_t bytes;
    };

    void trim()
    {
        while (m_used > m_budget && !m_entries.empty()) {
            m_used -= m_entries.back().bytes;
            m_index.erase(m_entries.back().key);
            m_entries.pop_back();
            ++m_dropped;
        }
    }

    mutable std::recursive_mutex m_mutex; // make() may ask the cache for another key
    size_t m_budget;
    size_t m_used = 0;
    size_t m_dropped = 0;
    std::list<Entry> m_entries; // most recently used first
    std::map<Key, typename std::list<Entry>::iterator> m_index;
};

} // namespace swf
