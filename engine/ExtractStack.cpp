#include "engine/ExtractStack.h"

#include <cstdint>

namespace {

// Passes every report on, with the layer named in each entry's outcome (and, for a loose file
// written as a one-entry archive, its number in the folder layer).
class CLayerCallback : public IOperationCallback
{
public:
    CLayerCallback(IOperationCallback& inner, const std::string& layer, int32_t entry)
        : m_inner(inner), m_strLayer(layer), m_nEntry(entry)
    {
    }

    void OnStageBegin(OperationStage stage, uint64_t bytes, uint64_t entries) override
    {
        m_inner.OnStageBegin(stage, bytes, entries);
    }
    void OnProgress(uint64_t bytes, uint64_t entries) override { m_inner.OnProgress(bytes, entries); }
    void OnStageEnd(OperationStage stage) override { m_inner.OnStageEnd(stage); }
    void OnEntry(const EntryOutcome& outcome) override
    {
        EntryOutcome named = outcome;
        named.archive = m_strLayer.c_str();
        if (m_nEntry >= 0)
            named.index = m_nEntry;
        m_inner.OnEntry(named);
    }
    void OnMessage(MessageKind kind, const std::string& text) override { m_inner.OnMessage(kind, text); }
    bool ShouldStop() override { return m_inner.ShouldStop(); }

private:
    IOperationCallback& m_inner;
    const std::string& m_strLayer;
    int32_t m_nEntry;
};

void Add(ExtractResult& total, const ExtractResult& part)
{
    total.failures += part.failures;
    if (part.status != OperationStatus::Done) {
        total.status = part.status;
        total.problem = part.problem;
    }
}

// A loose file as an archive of one entry that covers the whole file, so that it is written
// under the same rules, reports and atomic promises as an archive's entry.
ExtractResult ExtractLooseFile(const StackLayer& layer, uint32_t entry, const ExtractOptions& options,
                               IOperationCallback& callback)
{
    const FolderFile& file = layer.files[entry];
    CLayerCallback named(callback, layer.path, static_cast<int32_t>(entry));
    EntryOutcome outcome;
    outcome.index = static_cast<int32_t>(entry);
    outcome.name = file.name.c_str();
    std::string reason;
    COpenedArchive single;
    if (file.size > UINT32_MAX) {
        outcome.result = EntryResult::Skipped;
        outcome.reason = "skipped: a loose file of 4 GiB or more";
    } else if (!single.mapping.Open(file.path, reason) || single.mapping.Length() != file.size) {
        outcome.result = EntryResult::Failed;
        outcome.reason = reason.empty() ? "cannot read " + file.path + ": it changed" : "cannot read " + reason;
    } else {
        single.index.count = 1;
        single.index.entries = CEntryBlock(1);
        single.index.entries[0] = ArchiveEntry{0, static_cast<uint32_t>(file.size), file.name.c_str()};
        return ExtractEntries(file.path, single, {0}, options, named);
    }
    named.OnEntry(outcome);
    ExtractResult result;
    result.failures = 1;
    return result;
}

}  // namespace

ExtractResult ExtractFromStack(const CArchiveStack& stack, const std::vector<StackCopy>& copies,
                               const ExtractOptions& options, IOperationCallback& callback)
{
    ExtractResult total;
    std::vector<std::vector<int32_t>> byLayer(stack.LayerCount());
    for (const StackCopy& copy : copies)
        byLayer[copy.layer].push_back(static_cast<int32_t>(copy.entry));
    for (size_t i = 0; i < byLayer.size() && total.status == OperationStatus::Done; ++i) {
        const StackLayer& layer = stack.Layer(i);
        if (byLayer[i].empty())
            continue;
        if (layer.kind == LayerKind::Archive) {
            CLayerCallback named(callback, layer.path, -1);
            Add(total, ExtractEntries(layer.path, layer.archive, byLayer[i], options, named));
            continue;
        }
        for (const int32_t entry : byLayer[i]) {
            Add(total, ExtractLooseFile(layer, static_cast<uint32_t>(entry), options, callback));
            if (total.status != OperationStatus::Done)
                break;
        }
    }
    return total;
}
