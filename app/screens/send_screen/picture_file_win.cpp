#include "app/screens/send_screen/picture_file_system.h"

#include "platform_win/startup.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>

#include <wincodec.h>
#include <wrl/client.h>

#include <algorithm>
#include <climits>
#include <string>

// The Windows Imaging Component reads what the system's codecs read: JPEG, GIF, TIFF, ICO and the
// rest that this build's Qt was built without, and WebP or HEIF where their extensions are installed.
namespace sending::systemPictures {

using Microsoft::WRL::ComPtr;

namespace {

constexpr qint64 kBytesPerPixel = 4; // 32-bit premultiplied BGRA, which is QImage's ARGB32 in memory

ComPtr<IWICImagingFactory> imagingFactory() {
    ComPtr<IWICImagingFactory> factory;
    // The first factory: the second adds only Direct2D and is missing on Windows 7 without its platform
    // update.
    if (FAILED(CoCreateInstance(CLSID_WICImagingFactory1, nullptr, CLSCTX_INPROC_SERVER,
                                IID_PPV_ARGS(factory.GetAddressOf()))))
        return nullptr;
    return factory;
}

// ".jpeg,.jpe,.jpg" → jpeg, jpe, jpg (wine separates them with semicolons).
QStringList extensionsOf(IWICBitmapCodecInfo* codec) {
    UINT length = 0;
    if (FAILED(codec->GetFileExtensions(0, nullptr, &length)) || length == 0)
        return {};
    std::wstring text(length, L'\0');
    if (FAILED(codec->GetFileExtensions(length, text.data(), &length)))
        return {};
    QStringList found;
    const QString list = QString::fromStdWString(text.c_str());
    for (QString extension : list.split(QRegularExpression(QStringLiteral("[,;]")), Qt::SkipEmptyParts)) {
        extension = extension.trimmed().toLower();
        if (extension.startsWith(u'.'))
            extension.remove(0, 1);
        const bool plain =
            !extension.isEmpty() && std::all_of(extension.cbegin(), extension.cend(), [](QChar c) {
                return (c >= u'a' && c <= u'z') || (c >= u'0' && c <= u'9');
            });
        if (plain)
            found.append(extension);
    }
    return found;
}

} // namespace

QImage read(const QString& path, qint64 maxBytes) {
    // COM on the caller's thread as it is: Qt has made the GUI thread a single-threaded apartment;
    // a thread in the multithreaded one (RPC_E_CHANGED_MODE) can use the factory just as well.
    // Declared first, so the interfaces below are released before the apartment ends.
    const platform_win::ComApartment apartment;
    const ComPtr<IWICImagingFactory> factory = imagingFactory();
    if (!factory)
        return {};
    const std::wstring name = QDir::toNativeSeparators(QFileInfo(path).absoluteFilePath()).toStdWString();
    ComPtr<IWICBitmapDecoder> decoder;
    if (FAILED(factory->CreateDecoderFromFilename(name.c_str(), nullptr, GENERIC_READ,
                                                  WICDecodeMetadataCacheOnDemand, decoder.GetAddressOf())))
        return {};
    ComPtr<IWICBitmapFrameDecode> frame;
    if (FAILED(decoder->GetFrame(0, frame.GetAddressOf())))
        return {};
    UINT width = 0;
    UINT height = 0;
    if (FAILED(frame->GetSize(&width, &height)) || width == 0 || height == 0)
        return {};
    // The size comes from the file's header: a few bytes may claim a picture of gigabytes.
    if (width > INT_MAX / kBytesPerPixel || height > INT_MAX / kBytesPerPixel ||
        qint64(width) * qint64(height) * kBytesPerPixel > maxBytes)
        return {};
    ComPtr<IWICFormatConverter> converter;
    if (FAILED(factory->CreateFormatConverter(converter.GetAddressOf())) ||
        FAILED(converter->Initialize(frame.Get(), GUID_WICPixelFormat32bppPBGRA, WICBitmapDitherTypeNone,
                                     nullptr, 0.0, WICBitmapPaletteTypeCustom)))
        return {};
    QImage image(int(width), int(height), QImage::Format_ARGB32_Premultiplied);
    if (image.isNull())
        return {};
    if (FAILED(converter->CopyPixels(nullptr, UINT(image.bytesPerLine()), UINT(image.sizeInBytes()),
                                     image.bits())))
        return {};
    return image;
}

QStringList suffixes() {
    const platform_win::ComApartment apartment;
    const ComPtr<IWICImagingFactory> factory = imagingFactory();
    if (!factory)
        return {};
    ComPtr<IEnumUnknown> decoders;
    if (FAILED(factory->CreateComponentEnumerator(WICDecoder, WICComponentEnumerateDefault,
                                                  decoders.GetAddressOf())))
        return {};
    QStringList found;
    ComPtr<IUnknown> component;
    ULONG fetched = 0;
    while (decoders->Next(1, component.ReleaseAndGetAddressOf(), &fetched) == S_OK && fetched == 1) {
        ComPtr<IWICBitmapCodecInfo> codec;
        if (SUCCEEDED(component.As(&codec)))
            found += extensionsOf(codec.Get());
    }
    return found;
}

} // namespace sending::systemPictures
