/*
 * Maps the registry's cache number to a kind of helper client: position requests for one value,
 * text requests for any other.
 */
#include "engineservices.h"

#include "analysiscache.h"
#include "torvexhelper.h"

#include "services.h"

void installEngineServices()
{
    Services::setFactory<TorvexHelper>([](int cache) {
        return new TorvexHelper(nullptr,
            cache == Services::PositionRequests ? TorvexHelper::PositionRequests : TorvexHelper::TextRequests);
    });
    Services::setFactory<AnalysisCache>([] { return new AnalysisCache; });
}
