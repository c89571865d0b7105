#pragma once
#include <string>

// Results of search.searchResult, called on the request's worker thread.
class ISearchUsersObserver {
public:
    virtual ~ISearchUsersObserver() = default;
    virtual void OnSearchUser(const std::string& uid) = 0;
    virtual void OnSearchFinished(int code) = 0;
};
