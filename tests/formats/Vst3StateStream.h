#pragma once

// An IBStream over a block of bytes, to hand a VST3 component a state directly, the way a host's
// stream would: reads return at most maxChunk bytes at a time (hosts read from files and
// sockets in pieces), and only a sizeable stream reports its size, which sends the wrapper down
// its other read path. Lives on the stack of its user: reference counts are kept, never acted on.

#include <pluginterfaces/base/ibstream.h>

#include <algorithm>
#include <cstring>
#include <vector>

namespace Tavi::Testing
{

class Vst3StateStream : public Steinberg::IBStream, public Steinberg::ISizeableStream
{
public:
    Vst3StateStream (const void* data, size_t size, bool isSizeable, int chunk)
        : bytes (static_cast<const char*> (data), static_cast<const char*> (data) + size),
          sizeable (isSizeable), maxChunk (std::max (1, chunk))
    {
    }

    Steinberg::tresult PLUGIN_API queryInterface (const Steinberg::TUID iid, void** obj) override
    {
        using namespace Steinberg;
        if (FUnknownPrivate::iidEqual (iid, IBStream::iid) || FUnknownPrivate::iidEqual (iid, FUnknown::iid))
            *obj = static_cast<IBStream*> (this);
        else if (sizeable && FUnknownPrivate::iidEqual (iid, ISizeableStream::iid))
            *obj = static_cast<ISizeableStream*> (this);
        else
        {
            *obj = nullptr;
            return kNoInterface;
        }
        addRef();
        return kResultOk;
    }

    Steinberg::uint32 PLUGIN_API addRef() override { return ++references; }
    Steinberg::uint32 PLUGIN_API release() override { return --references; }

    Steinberg::tresult PLUGIN_API read (void* buffer, Steinberg::int32 numBytes, Steinberg::int32* numBytesRead) override
    {
        const auto n = (Steinberg::int32) std::min<size_t> ({ (size_t) std::max (0, numBytes), (size_t) maxChunk,
                                                              bytes.size() - std::min (position, bytes.size()) });
        if (n > 0)
            std::memcpy (buffer, bytes.data() + position, (size_t) n);
        position += (size_t) n;
        if (numBytesRead != nullptr)
            *numBytesRead = n;
        return Steinberg::kResultOk;
    }

    Steinberg::tresult PLUGIN_API write (void* buffer, Steinberg::int32 numBytes, Steinberg::int32* numBytesWritten) override
    {
        if (numBytes < 0)
            return Steinberg::kInvalidArgument;
        bytes.resize (std::max (bytes.size(), position + (size_t) numBytes));
        std::memcpy (bytes.data() + position, buffer, (size_t) numBytes);
        position += (size_t) numBytes;
        if (numBytesWritten != nullptr)
            *numBytesWritten = numBytes;
        return Steinberg::kResultOk;
    }

    Steinberg::tresult PLUGIN_API seek (Steinberg::int64 pos, Steinberg::int32 mode, Steinberg::int64* result) override
    {
        const auto base = mode == kIBSeekCur ? (Steinberg::int64) position : mode == kIBSeekEnd ? (Steinberg::int64) bytes.size() : 0;
        if (base + pos < 0)
            return Steinberg::kResultFalse;
        position = (size_t) (base + pos);
        if (result != nullptr)
            *result = (Steinberg::int64) position;
        return Steinberg::kResultTrue;
    }

    Steinberg::tresult PLUGIN_API tell (Steinberg::int64* pos) override
    {
        if (pos != nullptr)
            *pos = (Steinberg::int64) position;
        return Steinberg::kResultTrue;
    }

    Steinberg::tresult PLUGIN_API getStreamSize (Steinberg::int64& size) override
    {
        size = (Steinberg::int64) bytes.size();
        return Steinberg::kResultOk;
    }

    Steinberg::tresult PLUGIN_API setStreamSize (Steinberg::int64) override { return Steinberg::kNotImplemented; }

    const std::vector<char>& contents() const noexcept { return bytes; }

private:
    std::vector<char> bytes;
    size_t position = 0;
    bool sizeable;
    int maxChunk;
    Steinberg::uint32 references = 1;
};

} // namespace Tavi::Testing
