#pragma once
// The filters of this layer and their pins (private to platform/dshow).
// A pin's AddRef and Release count on its filter; pins live as long as their
// filter. Output pins of parsers and the demultiplexer are made when the
// input is first connected and stay afterwards.

#include "platform/dshow/DShowInterfaces.h"
#include "platform/dshow/DShowProbe.h"

#include <atomic>
#include <memory>
#include <string>
#include <vector>

namespace tq::dshow {

enum class MediaKind { None, FileBytes, MpegAudio, Ac3, DvdLpcm, Pcm, OtherAudio, Video };

struct MediaType {
    MediaKind kind = MediaKind::None;
    std::shared_ptr<const ProbeInfo> probe; // the file behind the chain
};

class FilterBase;

class Pin final : public IPin {
public:
    Pin(FilterBase& filter, PIN_DIRECTION direction, std::u16string name, MediaType type);

    HRESULT QueryInterface(REFIID iid, void** object) override;
    ULONG AddRef() override;
    ULONG Release() override;
    HRESULT QueryDirection(PIN_DIRECTION* direction) override;
    HRESULT QueryPinInfo(PIN_INFO* info) override;
    HRESULT ConnectedTo(IPin** pin) override;

    FilterBase& Filter() const { return m_filter; }
    PIN_DIRECTION Direction() const { return m_direction; }
    const std::u16string& Name() const { return m_name; }
    const MediaType& Type() const { return m_type; }
    void SetType(MediaType type) { m_type = std::move(type); }
    Pin* Peer() const { return m_peer; }
    void SetPeer(Pin* peer) { m_peer = peer; }

private:
    FilterBase& m_filter;
    PIN_DIRECTION m_direction;
    std::u16string m_name;
    MediaType m_type; // what an output pin carries
    Pin* m_peer = nullptr;
};

class FilterBase : public IBaseFilter {
public:
    FilterBase() = default;
    virtual ~FilterBase() = default;
    FilterBase(const FilterBase&) = delete;
    FilterBase& operator=(const FilterBase&) = delete;

    HRESULT QueryInterface(REFIID iid, void** object) override;
    ULONG AddRef() override;
    ULONG Release() override;
    HRESULT EnumPins(IEnumPins** pins) override;
    HRESULT FindPin(LPCWSTR name, IPin** pin) override;

    /// What the input pin takes.
    virtual bool Accepts(const MediaType& type) const { (void)type; return false; }
    /// The input was connected to a pin carrying `type`: make or retype the outputs.
    virtual void InputConnected(const MediaType& type) { (void)type; }
    virtual bool IsRenderer() const { return false; }
    virtual bool IsSource() const { return false; }

    const std::vector<std::unique_ptr<Pin>>& Pins() const { return m_pins; }
    Pin* InputPin() const;
    void* Graph() const { return m_graph; }
    void SetGraph(void* graph) { m_graph = graph; }

protected:
    Pin& AddPin(PIN_DIRECTION direction, const std::u16string& name, MediaType type = {});
    /// Sets the type of the output `name`, making the pin when it is missing.
    void SetOutput(const std::u16string& name, MediaType type);

private:
    std::atomic<ULONG> m_refs{1};
    std::vector<std::unique_ptr<Pin>> m_pins;
    void* m_graph = nullptr; // the graph that holds this filter, not owned
};

/// The file source of a probed file.
class FileSourceFilter final : public FilterBase {
public:
    FileSourceFilter(std::string path, std::shared_ptr<const ProbeInfo> probe);
    bool IsSource() const override { return true; }
    const std::string& Path() const { return m_path; }
    const ProbeInfo& Probe() const { return *m_probe; }

private:
    std::string m_path;
    std::shared_ptr<const ProbeInfo> m_probe;
};

/// A new filter of a built-in class (AddRef'ed once), or null.
FilterBase* CreateFilter(REFCLSID clsid);
/// A new filter graph as its IUnknown (AddRef'ed once).
IUnknown* CreateFilterGraph();

} // namespace tq::dshow
