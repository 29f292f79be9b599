// Entries dragged out of the list with the mouse onto a window of another program that takes
// files, as Explorer's would: the drop receives the entries' files, decoded.

#include "EditorFixture.h"
#include "archive/RefPackEncoder.h"
#include "editor/Resource.h"

#include <gmock/gmock.h>

#include <ole2.h>
#include <shellapi.h>

using ::testing::ElementsAre;
using ::testing::EndsWith;

namespace {

// A window of this process that accepts OLE drops of files and keeps their paths.
class FileDropTarget : public IDropTarget {
public:
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID id, void** object) override
    {
        if (id == IID_IUnknown || id == IID_IDropTarget) {
            *object = static_cast<IDropTarget*>(this);
            return S_OK;
        }
        *object = nullptr;
        return E_NOINTERFACE;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return 2; }
    ULONG STDMETHODCALLTYPE Release() override { return 1; }
    HRESULT STDMETHODCALLTYPE DragEnter(IDataObject*, DWORD, POINTL, DWORD* effect) override
    {
        *effect = DROPEFFECT_COPY;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE DragOver(DWORD, POINTL, DWORD* effect) override
    {
        *effect = DROPEFFECT_COPY;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE DragLeave() override { return S_OK; }
    HRESULT STDMETHODCALLTYPE Drop(IDataObject* data, DWORD, POINTL, DWORD* effect) override
    {
        FORMATETC format{CF_HDROP, nullptr, DVASPECT_CONTENT, -1, TYMED_HGLOBAL};
        STGMEDIUM medium{};
        if (data->GetData(&format, &medium) == S_OK) {
            HDROP drop = static_cast<HDROP>(medium.hGlobal);
            for (UINT i = 0; i < DragQueryFileA(drop, 0xFFFFFFFF, nullptr, 0); ++i) {
                char path[MAX_PATH] = "";
                DragQueryFileA(drop, i, path, sizeof path);
                dropped.push_back(path);
                contents.push_back(ReadWholeFile(path).value_or("(cannot read)"));
            }
            ReleaseStgMedium(&medium);
        }
        *effect = DROPEFFECT_COPY;
        done = true;
        return S_OK;
    }

    std::vector<std::string> dropped, contents;
    bool done = false;
};

void PumpMessages(DWORD milliseconds)
{
    const DWORD start = GetTickCount();
    do {
        MSG msg;
        while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&msg);
            DispatchMessageA(&msg);
        }
        Sleep(10);
    } while (GetTickCount() - start < milliseconds);
}

void MouseTo(POINT at, DWORD flags = 0)
{
    SetCursorPos(at.x, at.y);
    INPUT input{};
    input.type = INPUT_MOUSE;
    input.mi.dx = at.x * 65535 / (GetSystemMetrics(SM_CXSCREEN) - 1);
    input.mi.dy = at.y * 65535 / (GetSystemMetrics(SM_CYSCREEN) - 1);
    input.mi.dwFlags = MOUSEEVENTF_MOVE | MOUSEEVENTF_ABSOLUTE | flags;
    SendInput(1, &input, sizeof input);
}

// A window of this process, on the right of the screen, that takes what is dropped on it.
class DropWindow {
public:
    DropWindow()
    {
        WNDCLASSA windowClass{};
        windowClass.lpfnWndProc = DefWindowProcA;
        windowClass.hInstance = GetModuleHandleA(nullptr);
        windowClass.lpszClassName = "TarnquilDropTarget";
        RegisterClassA(&windowClass);
        m_window = CreateWindowExA(0, "TarnquilDropTarget", "drop here", WS_POPUP | WS_VISIBLE, 800, 600, 300, 200,
                                   nullptr, nullptr, windowClass.hInstance, nullptr);
        m_registered = m_window != nullptr && RegisterDragDrop(m_window, &target) == S_OK;
    }
    ~DropWindow()
    {
        if (m_registered)
            RevokeDragDrop(m_window);
        if (m_window != nullptr)
            DestroyWindow(m_window);
    }
    bool Ready() const { return m_registered; }
    POINT Middle() const { return {950, 700}; }

    FileDropTarget target;

private:
    HWND m_window = nullptr;
    bool m_registered = false;
};

class DragOutTest : public EditorTest {
protected:
    void SetUp() override
    {
        EditorTest::SetUp();
        ASSERT_TRUE(SUCCEEDED(OleInitialize(nullptr)));
    }
    void TearDown() override
    {
        EditorTest::TearDown();
        OleUninitialize();
    }
};

TEST_F(DragOutTest, RowsDraggedOntoAWindowThatTakesFilesArriveAsTheirFilesDecoded)
{
    DropWindow drop;
    ASSERT_TRUE(drop.Ready());
    const std::string text = "packed line\npacked line\npacked line\n";
    const std::vector<uint8_t> stream = EncodeRefPack(reinterpret_cast<const uint8_t*>(text.data()), text.size());
    ArchiveBuilder archive = SampleArchive();
    archive.Add("data\\packed.txt", std::string(stream.begin(), stream.end()));
    desktop::EditorProgram& app = LaunchOn(WriteArchive(archive));
    // Out of the drop window's way; put back before the end, since the editor keeps its
    // window's place for the tests after this one.
    const RECT place = desktop::WindowRect(app.MainWindow());
    SetWindowPos(app.MainWindow(), HWND_TOP, 0, 0, 780, 560, SWP_SHOWWINDOW);
    app.Sync();
    app.SelectNames({"data\\packed.txt", "readme.txt"});

    // The left button pressed on a chosen row, moved in steps onto the window, released.
    POINT from = app.RowPoint(3);
    ClientToScreen(app.Item(IDC_ENTRIES), &from);
    MouseTo(from);
    PumpMessages(100);
    MouseTo(from, MOUSEEVENTF_LEFTDOWN);
    PumpMessages(100);
    const POINT to = drop.Middle();
    for (int step = 1; step <= 20; ++step) {
        MouseTo({from.x + (to.x - from.x) * step / 20, from.y + (to.y - from.y) * step / 20});
        PumpMessages(50);
    }
    MouseTo(to, MOUSEEVENTF_LEFTUP);
    for (int i = 0; i < 100 && !drop.target.done; ++i)
        PumpMessages(50);

    ASSERT_TRUE(drop.target.done) << "nothing was dropped";
    ASSERT_EQ(drop.target.dropped.size(), 2u);
    EXPECT_THAT(drop.target.dropped[0], EndsWith("\\packed.txt"));
    EXPECT_THAT(drop.target.dropped[1], EndsWith("\\readme.txt"));
    EXPECT_THAT(drop.target.contents, ElementsAre(text, "hello"));

    SetWindowPos(app.MainWindow(), nullptr, place.left, place.top, place.right - place.left, place.bottom - place.top,
                 SWP_NOZORDER);
    // The editor lets go of its proxies of this process's objects as it ends: this thread
    // answers meanwhile.
    desktop::Post(app.MainWindow(), WM_CLOSE, 0, 0);
    for (int i = 0; i < 200 && !app.Process().HasEnded(); ++i)
        PumpMessages(50);
    EXPECT_EQ(app.WaitForExit(), 0u);
}

}  // namespace
