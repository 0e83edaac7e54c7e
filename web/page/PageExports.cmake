# The page's own entry points (WebEntry.cpp), which the module exports
# beside the C API's.
set(VANTREL_PAGE_EXPORTS _vantrelPageOrder _vantrelPageOrderStart _vantrelPageOrderStep _vantrelPageOrderProgress
    _vantrelPageOrderCount _vantrelPageOrderData _vantrelPageOrderRelease _vantrelPageRanges
    _vantrelPageNameList _vantrelPageNameListSize _vantrelPageNameListFind _vantrelPageNameListRelease)
