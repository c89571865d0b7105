#pragma once
#include <string>

// Results of collection.getCollectionList, called on the request's worker thread.
class IGetCollectionListObserver {
public:
    virtual ~IGetCollectionListObserver() = default;
    virtual void OnCollectionItem(const std::string& uid) = 0;
    virtual void OnCollectionFinished(int code) = 0;
};
