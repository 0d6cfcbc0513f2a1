// Windows side of the PNG writer: the system's imaging component, through
// its PNG encoder writing to a stream on a new file of its own (created only
// if it does not exist, no other writer allowed) or on a device. COM is
// initialised for the writer's lifetime when the calling thread has not done
// so already.

#include "platform/WindowsHeaders.h"

#include <objbase.h>
#include <shlwapi.h>
#include <wincodec.h>

#include <algorithm>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "mapping/LongPathWin32.h"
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

class WicEncoder final : public PngWriter::Encoder {
  public:
    PngWriter::Failure open(const std::string& path, PngTarget target, const PngImageHeader& header,
                            SystemError& error) {
        HRESULT result = com_.enter();
        if (FAILED(result)) return failed(result, error);
        result = CoCreateInstance(CLSID_WICImagingFactory, nullptr, CLSCTX_INPROC_SERVER,
                                  IID_PPV_ARGS(factory_.put()));
        if (FAILED(result)) return failed(result, error);
        if (FAILED(result = factory_->CreateStream(stream_.put()))) return failed(result, error);
        // A new file only if it does not exist, no other writer allowed; a
        // device as it is.
        const DWORD mode = target == PngTarget::NewFile
                               ? STGM_WRITE | STGM_SHARE_DENY_WRITE | STGM_FAILIFTHERE
                               : STGM_WRITE | STGM_SHARE_DENY_NONE;
        result = SHCreateStreamOnFileEx(longPathOf(path).c_str(), mode, FILE_ATTRIBUTE_NORMAL,
                                        target == PngTarget::NewFile, nullptr, file_.put());
        if (SUCCEEDED(result)) result = stream_->InitializeFromIStream(file_.get());
        if (FAILED(result)) {
            error = errorOf(result);
            return PngWriter::Failure::Create;
        }
        result = startFrame(header);
        if (FAILED(result)) return failed(result, error);
        return PngWriter::Failure::None;
    }

    bool writeRow(const std::uint8_t* row, SystemError& error) override {
        if (transparent_) {
            // Blue, green, red, alpha: the transparent colour alone has alpha 0.
            const PngColour clear = *transparent_;
            for (std::size_t i = 0, o = 0; o < scratch_.size(); i += 3, o += 4) {
                scratch_[o] = row[i + 2];
                scratch_[o + 1] = row[i + 1];
                scratch_[o + 2] = row[i];
                const bool isClear =
                    row[i] == clear.red && row[i + 1] == clear.green && row[i + 2] == clear.blue;
                scratch_[o + 3] = isClear ? 0 : 255;
            }
        } else if (swapRedBlue_) {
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
        if (SUCCEEDED(result)) result = file_->Commit(STGC_DEFAULT);
        if (FAILED(result)) error = errorOf(result);
        if (SUCCEEDED(result) && takeOutputFault(OutputStep::Flush, error)) result = E_FAIL;
        frame_.reset();
        encoder_.reset();
        stream_.reset();
        file_.reset();  // closes the file
        if (SUCCEEDED(result) && takeOutputFault(OutputStep::Close, error)) result = E_FAIL;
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
        // The encoder writes no tRNS chunk for RGB colour: a transparent
        // colour becomes an alpha channel.
        if (header.format == PngPixelFormat::Rgb8) transparent_ = header.transparentColour;
        if (SUCCEEDED(result)) result = setPixelFormat(header.format);
        if (SUCCEEDED(result) && header.format == PngPixelFormat::Indexed8)
            result = setPalette(header.palette, header.transparentIndex);
        scratch_.resize(transparent_ ? std::size_t{header.widthPx} * 4 : pngRowBytes(header));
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
                                          : transparent_ ? GUID_WICPixelFormat32bppBGRA
                                                         : GUID_WICPixelFormat24bppBGR;
        WICPixelFormatGUID offered = wanted;
        const HRESULT result = frame_->SetPixelFormat(&offered);
        if (FAILED(result)) return result;
        if (transparent_)
            return IsEqualGUID(offered, wanted) ? S_OK : WINCODEC_ERR_UNSUPPORTEDPIXELFORMAT;
        if (IsEqualGUID(offered, wanted)) {
            swapRedBlue_ = format == PngPixelFormat::Rgb8;
            return S_OK;
        }
        if (format == PngPixelFormat::Rgb8 && IsEqualGUID(offered, GUID_WICPixelFormat24bppRGB))
            return S_OK;
        return WINCODEC_ERR_UNSUPPORTEDPIXELFORMAT;
    }

    // A palette entry with alpha 0 is written as the tRNS chunk.
    HRESULT setPalette(const PngPalette& colours, std::optional<std::uint8_t> transparentIndex) {
        WICColor entries[256];
        for (std::size_t i = 0; i < colours.size(); ++i)
            entries[i] = 0xFF000000u | (UINT{colours[i].red} << 16) |
                         (UINT{colours[i].green} << 8) | UINT{colours[i].blue};
        if (transparentIndex) entries[*transparentIndex] &= 0x00FFFFFFu;
        ComPtr<IWICPalette> palette;
        HRESULT result = factory_->CreatePalette(palette.put());
        if (SUCCEEDED(result)) result = palette->InitializeCustom(entries, 256);
        if (SUCCEEDED(result)) result = frame_->SetPalette(palette.get());
        return result;
    }

    // Declared in the order they are made: released frame first, COM last.
    ComApartment com_;
    ComPtr<IWICImagingFactory> factory_;
    ComPtr<IStream> file_;
    ComPtr<IWICStream> stream_;
    ComPtr<IWICBitmapEncoder> encoder_;
    ComPtr<IWICBitmapFrameEncode> frame_;
    bool swapRedBlue_ = false;
    std::optional<PngColour> transparent_;
    std::vector<std::uint8_t> scratch_;
};

}  // namespace

PngWriter::Failure openPngEncoder(const std::string& path, PngTarget target,
                                  const PngImageHeader& header,
                                  std::unique_ptr<PngWriter::Encoder>& encoder,
                                  SystemError& error) {
    auto wic = std::make_unique<WicEncoder>();
    const PngWriter::Failure failure = wic->open(path, target, header, error);
    if (failure == PngWriter::Failure::None) encoder = std::move(wic);
    return failure;
}

}  // namespace cartolux
