// The keys of every profile record, in the order the JSON form writes them,
// each paired with its member. The readers and the writer walk these lists,
// so a key is spelt in one place only.
#pragma once

#include <concepts>
#include <type_traits>

#include "profile/doc.h"

namespace ob::profile {

// One default instance of T, shared: the shape a reader or the writer walks
// a record's or a list element's members against.
template <class T>
const T& Shape() {
  static const T shape{};
  return shape;
}

template <class R, class T>
concept Of = std::same_as<std::remove_const_t<R>, T>;

// Fields(record, visit) calls visit(key, member) for every member in order;
// `record` may be const.

template <Of<TargetUrl> R, class V>
void Fields(R& r, V&& v) {
  v("url", r.Url);
  v("path", r.Path);
}

template <Of<UAA> R, class V>
void Fields(R& r, V&& v) {
  v("enable", r.Enable);
  v("skip_paths", r.Skip_paths);
}

template <Of<DistributionForwarder> R, class V>
void Fields(R& r, V&& v) {
  v("vellum_db_url", r.Vellum_db_url);
  v("vellum_token", r.Vellum_token);
  v("openstack_url", r.Openstack_url);
}

template <Of<CertMap> R, class V>
void Fields(R& r, V&& v) {
  v("certcrt", r.Certcrt);
  v("certkey", r.Certkey);
}

template <Of<HeaderToReplace> R, class V>
void Fields(R& r, V&& v) {
  v("name", r.Name);
  v("src", r.Src);
  v("dst", r.Dst);
}

template <Of<DataToReplace> R, class V>
void Fields(R& r, V&& v) {
  v("src", r.Src);
  v("dst", r.Dst);
}

template <Of<RequestTransformer> R, class V>
void Fields(R& r, V&& v) {
  v("header_to_replace", r.Header_to_replace);
  v("header_to_remove", r.Header_to_remove);
  v("header_to_add", r.Header_to_add);
}

template <Of<ResponseTransformer> R, class V>
void Fields(R& r, V&& v) {
  v("header_to_replace", r.Header_to_replace);
  v("header_to_remove", r.Header_to_remove);
  v("header_to_add", r.Header_to_add);
  v("data_to_replace", r.Data_to_replace);
}

template <Of<RateLimit> R, class V>
void Fields(R& r, V&& v) {
  v("second", r.Second);
  v("minute", r.Minute);
  v("hour", r.Hour);
}

template <Of<Endpoint> R, class V>
void Fields(R& r, V&& v) {
  v("public_dns", r.Public_dns);
  v("target_urls", r.Target_urls);
  v("uaa", r.Uaa);
  v("distribution_forwarder", r.Distribution_forwarder);
  v("cert_map", r.Cert_map);
  v("request_transformer", r.Request_tranformer);
  v("response_transformer", r.Response_transformer);
  v("exempt_uri", r.Exempt_uri);
  v("rate_limit", r.Rate_limit);
}

template <Of<UserSpaceIdFiled> R, class V>
void Fields(R& r, V&& v) {
  v("header", r.Header);
  v("body", r.Body);
  v("cookie", r.Cookie);
  v("query", r.Query);
}

template <Of<UserTokenField> R, class V>
void Fields(R& r, V&& v) {
  v("cookie", r.Cookie);
}

template <Of<Request> R, class V>
void Fields(R& r, V&& v) {
  v("header", r.Header);
  v("form", r.Form);
}

template <Of<Sub> R, class V>
void Fields(R& r, V&& v) {
  v("src", r.Src);
  v("dst", r.Dst);
}

// The service's record also names a list "json" under "response"; it takes
// no part in reading, checking or writing, so it is not carried.
template <Of<Response> R, class V>
void Fields(R& r, V&& v) {
  v("header", r.Header);
  v("subs", r.Subs);
}

template <Of<Secrets> R, class V>
void Fields(R& r, V&& v) {
  v("request", r.Request);
  v("response", r.Response);
}

template <Of<CadfRule> R, class V>
void Fields(R& r, V&& v) {
  v("rule", r.Rule);
  v("resource", r.Resource);
  v("value", r.Value);
  v("user_space_id_field", r.User_space_id_field);
  v("user_token_field", r.User_token_field);
  v("secrets", r.Secrets);
  v("sample_uri", r.Sample_uri);
}

template <Of<Profile> R, class V>
void Fields(R& r, V&& v) {
  v("service_name", r.Service_name);
  v("space_name", r.Space_name);
  v("org_name", r.Org_name);
  v("service_provider_project_id", r.Service_provider_project_id);
  v("deploy_target", r.Deploy_target);
  v("deploy_region", r.Deploy_region);
  v("endpoints", r.Endpoints);
  v("cadf_rules", r.Cadf_rules);
}

// A profile record: something Fields can walk.
template <class R>
concept Record = requires(R& r) { Fields(r, [](const char*, auto&) {}); };

}  // namespace ob::profile
