// Windows side of the PNG writer: the system's imaging component, through
// its PNG encoder writing to a file stream. COM is initialised for the
// writer's lifetime when the calling thread has not done so already.

#include "platform/WindowsHeaders.h"

#include <objbase.h>
#include <wincodec.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "platform/WindowsHandles.h"
#include "png/PngEncoder.h"

namespace cartolux {

namespace {

// COM for the calling thread while it is held, when the thread has not
// initialised it already in another mode.
class ComApartment {
  public:
    ComApartment() = default;
    ~ComApartment() {
        if (initialised_) CoUninitialize();
    }
    ComApartment(const ComApartment&) = delete;
    ComApartment& operator=(const ComApartment&) = delete;

    HRESULT enter() {
        const HRESULT result = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
        initialised_ = SUCCEEDED(result);  // S_FALSE too: it must be balanced
        return result == RPC_E_CHANGED_MODE ? S_OK : result;
    }

  private:
    bool initialised_ = false;
};

// An HRESULT as the system's code and text: the Win32 error itself where the
// HRESULT wraps one, so that a refused path reads as it does elsewhere.
SystemError errorOf(HRESULT result) {
    if (HRESULT_FACILITY(result) == FACILITY_WIN32) {
        const int code = HRESULT_CODE(result);
        return {code, systemErrorText(code)};
    }
    const int code = static_cast<int>(result);
    std::string text = systemErrorText(code);
    if (text.rfind("Error ", 0) == 0) {
        char hex[32];
        std::snprintf(hex, sizeof hex, "Imaging error 0x%08lX", static_cast<unsigned long>(result));
        text = hex;
    }
    return {code, text};
}

std::wstring widePath(const std::string& path) {
    const int length = MultiByteToWideChar(CP_ACP, 0, path.c_str(), -1, nullptr, 0);
    if (length <= 0) return {};
    std::wstring wide(static_cast<std::size_t>(length), L'\0');
    MultiByteToWideChar(CP_ACP, 0, path.c_str(), -1, wide.data(), length);
    wide.pop_back();  // the terminating zero
    return wide;
}

class WicEncoder final : public PngWriter::Encoder {
  public:
    PngWriter::Failure open(const std::string& path, const PngImageHeader& header,
                            SystemError& error) {
        HRESULT result = com_.enter();
        if (FAILED(result)) return failed(result, error);
        result = CoCreateInstance(CLSID_WICImagingFactory, nullptr, CLSCTX_INPROC_SERVER,
                                  IID_PPV_ARGS(factory_.put()));
        if (FAILED(result)) return failed(result, error);
        if (FAILED(result = factory_->CreateStream(stream_.put()))) return failed(result, error);
        result = stream_->InitializeFromFilename(widePath(path).c_str(), GENERIC_WRITE);
        if (FAILED(result)) {
            error = errorOf(result);
            return PngWriter::Failure::Create;
        }
        result = startFrame(header);
        if (FAILED(result)) return failed(result, error);
        return PngWriter::Failure::None;
    }

    bool writeRow(const std::uint8_t* row, SystemError& error) override {
        if (swapRedBlue_) {
            for (std::size_t i = 0; i < scratch_.size(); i += 3) {
                scratch_[i] = row[i + 2];
                scratch_[i + 1] = row[i + 1];
                scratch_[i + 2] = row[i];
            }
        } else {
            std::copy(row, row + scratch_.size(), scratch_.begin());
        }
        const UINT stride = static_cast<UINT>(scratch_.size());
        const HRESULT result = frame_->WritePixels(1, stride, stride, scratch_.data());
        if (FAILED(result)) error = errorOf(result);
        return SUCCEEDED(result);
    }

    bool finish(SystemError& error) override {
        HRESULT result = frame_->Commit();
        if (SUCCEEDED(result)) result = encoder_->Commit();
        if (SUCCEEDED(result)) result = stream_->Commit(STGC_DEFAULT);
        frame_.reset();
        encoder_.reset();
        stream_.reset();  // closes the file
        if (FAILED(result)) error = errorOf(result);
        return SUCCEEDED(result);
    }

  private:
    PngWriter::Failure failed(HRESULT result, SystemError& error) {
        error = errorOf(result);
        return PngWriter::Failure::Encode;
    }

    HRESULT startFrame(const PngImageHeader& header) {
        HRESULT result = factory_->CreateEncoder(GUID_ContainerFormatPng, nullptr, encoder_.put());
        if (SUCCEEDED(result))
            result = encoder_->Initialize(stream_.get(), WICBitmapEncoderNoCache);
        ComPtr<IPropertyBag2> options;
        if (SUCCEEDED(result)) result = encoder_->CreateNewFrame(frame_.put(), options.put());
        if (SUCCEEDED(result)) preferUnfilteredRows(options.get());
        if (SUCCEEDED(result)) result = frame_->Initialize(options.get());
        if (SUCCEEDED(result)) result = frame_->SetSize(header.widthPx, header.heightPx);
        if (SUCCEEDED(result)) result = setPixelFormat(header.format);
        if (SUCCEEDED(result) && header.format == PngPixelFormat::Indexed8)
            result = setPalette(header.palette);
        scratch_.resize(pngRowBytes(header));
        return result;
    }

    // As natively: map pictures compress best with unfiltered rows. An
    // encoder without the option keeps its own choice.
    static void preferUnfilteredRows(IPropertyBag2* options) {
        wchar_t name[] = L"FilterOption";
        PROPBAG2 option{};
        option.pstrName = name;
        VARIANT value;
        VariantInit(&value);
        value.vt = VT_UI1;
        value.bVal = static_cast<BYTE>(WICPngFilterNone);
        options->Write(1, &option, &value);
    }

    // The PNG encoder takes 24-bit colour as blue, green, red; rows arrive as
    // red, green, blue and are swapped on the way.
    HRESULT setPixelFormat(PngPixelFormat format) {
        const WICPixelFormatGUID wanted = format == PngPixelFormat::Indexed8
                                              ? GUID_WICPixelFormat8bppIndexed
                                              : GUID_WICPixelFormat24bppBGR;
        WICPixelFormatGUID offered = wanted;
        const HRESULT result = frame_->SetPixelFormat(&offered);
        if (FAILED(result)) return result;
        if (IsEqualGUID(offered, wanted)) {
            swapRedBlue_ = format == PngPixelFormat::Rgb8;
            return S_OK;
        }
        if (format == PngPixelFormat::Rgb8 && IsEqualGUID(offered, GUID_WICPixelFormat24bppRGB))
            return S_OK;
        return WINCODEC_ERR_UNSUPPORTEDPIXELFORMAT;
    }

    HRESULT setPalette(const PngPalette& colours) {
        WICColor entries[256];
        for (std::size_t i = 0; i < colours.size(); ++i)
            entries[i] = 0xFF000000u | (UINT{colours[i].red} << 16) |
                         (UINT{colours[i].green} << 8) | UINT{colours[i].blue};
        ComPtr<IWICPalette> palette;
        HRESULT result = factory_->CreatePalette(palette.put());
        if (SUCCEEDED(result)) result = palette->InitializeCustom(entries, 256);
        if (SUCCEEDED(result)) result = frame_->SetPalette(palette.get());
        return result;
    }

    // Declared in the order they are made: released frame first, COM last.
    ComApartment com_;
    ComPtr<IWICImagingFactory> factory_;
    ComPtr<IWICStream> stream_;
    ComPtr<IWICBitmapEncoder> encoder_;
    ComPtr<IWICBitmapFrameEncode> frame_;
    bool swapRedBlue_ = false;
    std::vector<std::uint8_t> scratch_;
};

}  // namespace

PngWriter::Failure openPngEncoder(const std::string& path, const PngImageHeader& header,
                                  std::unique_ptr<PngWriter::Encoder>& encoder,
                                  SystemError& error) {
    auto wic = std::make_unique<WicEncoder>();
    const PngWriter::Failure failure = wic->open(path, header, error);
    if (failure == PngWriter::Failure::None) encoder = std::move(wic);
    return failure;
}

void removePngFile(const std::string& path) { DeleteFileA(path.c_str()); }

}  // namespace cartolux
