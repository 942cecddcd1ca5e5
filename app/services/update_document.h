#pragma once

#include "app/services/update_service.h"

#include <QString>

#include <optional>

// The update document read on its own: pure, no network. UpdateService::isNewer and
// UpdateService::installerFileName live beside it, since both take the document's version.

// The offer of a JSON object document {"app_version": text, "download_url": text}: absent when the
// text is not such an object, either member is missing, empty or not a text, or the version is not
// newer than the running one.
std::optional<UpdateOffer> readUpdateDocument(const QString& text);
