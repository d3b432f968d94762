// The four exported functions.
#include "direvadi.h"
#include "interface/abi_layout.h"
#include "interface/region_call.h"
#include "vorudizo.h"

using vorudizo::RegionMode;

extern "C" {

VORUDIZO_API int VORUDIZO_CALL RecogStart(const StartParams* params) {
    if (params == nullptr) return RECOG_BAD_REQUEST;
    // The copy is taken before the library loads, so it stays even when LoadCutLibrary fails; a
    // null pointer returns earlier and leaves the previous words in place.
    vorudizo::KeepStartParams(*params);
    return LoadCutLibrary(params);
}

VORUDIZO_API int VORUDIZO_CALL RecogEnd(void) {
    // The cut library gets the address of the library's kept copy.
    return FreeCutLibrary(&vorudizo::KeptStartParams());
}

VORUDIZO_API int VORUDIZO_CALL RecogOneRegion(const RegionRequest* request) {
    return vorudizo::RunRegionCall(request, RegionMode::Region);
}

VORUDIZO_API int VORUDIZO_CALL RecogOneRegionEx(const RegionRequest* request, int wholeLine, int wholeChar) {
    if (wholeLine == 0 && wholeChar == 0) return vorudizo::RunRegionCall(request, RegionMode::Region);
    if (wholeLine == 1 && wholeChar == 0) return vorudizo::RunRegionCall(request, RegionMode::SingleLine);
    if (wholeLine == 1 && wholeChar == 1) return vorudizo::RunRegionCall(request, RegionMode::SingleChar);
    // Other pairs, such as (0, 1) or (2, 1), do nothing: the request is not looked at, so even a
    // null one gives RECOG_OK and no callback runs.
    return RECOG_OK;
}

}  // extern "C"
