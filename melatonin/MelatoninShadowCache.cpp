/*
 * Renders blurred shadow masks and keeps them in one process-wide map, keyed by a hash of the path
 * plus the quantised geometry. A lookup that hits refreshes the entry's use stamp; a miss draws
 * the shape in white, blurs it and stores it, evicting the entries with the lowest stamps when the
 * map is full. One mutex guards the map and the stamp counter, but is not held while a mask is
 * rendered.
 */
#include "melatonin/MelatoninShadowCache.h"
#include "melatonin/MelatoninBlur.h"
#include "melatonin/MelatoninShadows.h"

#include <atomic>
#include <cstdint>
#include <map>
#include <mutex>
#include <tuple>

namespace melatonin
{

namespace
{
    constexpr std::size_t maxCachedMasks = 160;
    constexpr float keyResolution = 64.0f; // geometry is keyed to 1/64 pixel

    // 1.5 pixels becomes 96; values that round to the same step share a key.
    int quantise (float v) noexcept { return juce::roundToInt (v * keyResolution); }

    std::uint64_t hashPath (const juce::Path& path) noexcept
    {
        std::uint64_t h = 1469598103934665603ull;
        const auto mix = [&h] (std::int64_t v)
        {
            h ^= (std::uint64_t) v;
            h *= 1099511628211ull;
        };

        // The winding rule is part of the hash because the same outline can fill differently under
        // each rule.
        mix (path.isUsingNonZeroWinding() ? 1 : 2);
        for (juce::Path::Iterator it (path); it.next();)
        {
            mix ((std::int64_t) it.elementType);
            for (auto v : { it.x1, it.y1, it.x2, it.y2, it.x3, it.y3 })
                mix (quantise (v));
        }
        return h;
    }

    struct MaskKey
    {
        std::uint64_t pathHash;
        int width, height, sigma, spread, offsetX, offsetY;
        bool inner;

        // Both the ordering and the map's idea of equality come from this tuple. A new field must
        // be added here too, or requests differing only in it would share a mask.
        auto tie() const noexcept { return std::tie (pathHash, width, height, sigma, spread, offsetX, offsetY, inner); }
        bool operator< (const MaskKey& other) const noexcept { return tie() < other.tie(); }
    };

    struct CachedMask
    {
        juce::Image image;
        std::uint64_t lastUse = 0;
    };

    struct MaskCache
    {
        std::mutex lock;
        std::map<MaskKey, CachedMask> masks;
        std::uint64_t useCounter = 0;
        std::atomic<int> blurs { 0 };

        // Scans the whole map for the lowest stamp; the caller must hold the lock. An empty map is
        // left alone.
        void evictOldest()
        {
            auto oldest = masks.begin();
            for (auto it = masks.begin(); it != masks.end(); ++it)
                if (it->second.lastUse < oldest->second.lastUse)
                    oldest = it;
            if (oldest != masks.end())
                masks.erase (oldest);
        }
    };

    MaskCache& maskCache()
    {
        static MaskCache instance;
        return instance;
    }

    juce::Image renderMask (const detail::MaskRequest& r)
    {
        juce::Image mask (juce::Image::SingleChannel, r.width, r.height, true);
        {
            // The inner scope ends the Graphics before the blur reads the pixels.
            juce::Graphics g (mask);
            g.setColour (juce::Colours::white);

            if (r.inner)
            {
                auto hole = r.path;
                hole.applyTransform (juce::AffineTransform::translation (r.innerOffset));

                juce::Path solid;
                solid.addRectangle (0.0f, 0.0f, (float) r.width, (float) r.height);
                solid.addPath (hole);
                // Under the even-odd rule the area inside both the rectangle and the hole is
                // crossed twice and stays empty, leaving everything around the hole solid.
                solid.setUsingNonZeroWinding (false);
                g.fillPath (solid);

                // A stroke is centred on the outline, so a width of twice the spread reaches one
                // spread into the hole.
                if (r.spread > 0.0f)
                    g.strokePath (hole, juce::PathStrokeType (2.0f * r.spread));
            }
            else
            {
                g.fillPath (r.path);
                if (r.spread > 0.0f)
                    g.strokePath (r.path, juce::PathStrokeType (2.0f * r.spread));
            }
        }

        detail::blurSingleChannel (mask, r.sigma);
        return mask;
    }
} // namespace

namespace detail
{
    juce::Image findOrRenderMask (const MaskRequest& request)
    {
        const MaskKey key { hashPath (request.path), request.width, request.height, quantise (request.sigma),
                            quantise (request.spread), quantise (request.innerOffset.x), quantise (request.innerOffset.y),
                            request.inner };

        auto& c = maskCache();
        {
            const std::scoped_lock guard (c.lock);
            if (auto found = c.masks.find (key); found != c.masks.end())
            {
                found->second.lastUse = ++c.useCounter;
                return found->second.image;
            }
        }

        // Rendering without the lock lets other threads use the cache meanwhile. Two threads
        // missing on the same key may both render it, and the later store replaces the earlier
        // one.
        auto image = renderMask (request);
        c.blurs.fetch_add (1, std::memory_order_relaxed);

        const std::scoped_lock guard (c.lock);
        // Evicting down to 159 entries makes room before the insert, so the map never exceeds 160.
        while (c.masks.size() >= maxCachedMasks)
            c.evictOldest();
        // juce::Image shares its pixels between copies, so the returned mask is the cached one and
        // callers must not draw into it.
        c.masks[key] = { image, ++c.useCounter };
        return image;
    }
} // namespace detail

namespace cache
{
    int blurCount() noexcept { return maskCache().blurs.load (std::memory_order_relaxed); }

    std::size_t size()
    {
        auto& c = maskCache();
        const std::scoped_lock guard (c.lock);
        return c.masks.size();
    }

    void clear()
    {
        auto& c = maskCache();
        const std::scoped_lock guard (c.lock);
        // Masks already handed out stay valid through their own reference, and blurCount() keeps
        // its value.
        c.masks.clear();
    }
} // namespace cache

} // namespace melatonin
