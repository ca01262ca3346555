// HIERWR: the column internals of a calculated block in the engine's results hierarchy: under the
// block's record, its internals option (found by name) with one record per tray or packed section,
// each with its stage list of per-stage results, a detail record per tray section, a marker record
// per section with one record per stage, and the option's totals. Values are copied from the
// sizing and rating results in INTV and REALV as they stand (internal units); a real at or above
// the real missing marker (or NaN), or an integer at or above the integer marker, is left out.
//
// In:  the block pointer word, INTV, REALV (section lists at INTV 2267-2573, stage lists at
//      2498-2540, section names at 985, option name at 1264-1265, NSEC at 2484).
// Out: records of the hierarchy. Status: none; a record the library cannot make skips what
//      belongs under it. Kept state: none; every handle the writer takes is given back.
#include <cmath>
#include <string>

#include "core/text.h"
#include "core/views.h"
#include "engine/dms/dms.h"
#include "engine/dms/given.h"
#include "engine/hier/hier.h"
#include "src/results/results.h"

namespace kdx {

namespace {

// The enumerators double as indices into the five-element bool arrays named `groups`, so the flags
// in HIESTG, HIESC1 and HIESC2 must be listed in this same order. Adding or moving a group means
// changing each of those arrays too.
enum HierwrGroup { kAll, kType2, kCustom, kPacked, kTray };
// What a key receives: the section's name, first or last stage, a real or integer of a section
// (stage) list, a real list times the section area, the diameter, the area, a placeholder text
// (not written), the sizing mode, the stage number; RI an integer key given a real list.
enum class Op { NAME, FIRST, LAST, R, I, RA, RI, DIAM, AREA, TEST, MODE, STAGE };
// One row of a table: when the row's group is on, `op` says how `write` gets the value that goes
// under `key`. `word` is not the value's own place but the INTV word that holds the start of its
// list; operations that take no list of their own carry 0.
struct Item {
  HierwrGroup group;
  const char* key;
  Op op;
  Int word;
};

// Section-level rows for trays, indexed by section number. The kAll rows go to every tray section,
// the kType2 and kCustom rows only when HIESC1 sets those flags. One list may feed several keys:
// word 2561 fills two real keys, and word 2560 fills a real key and, rounded, an integer key.
const Item kTraySection[] = {
    {kAll, "c*c5cac9f2-f1e5-4c41-9c26-f01cd919d7c0", Op::NAME, 0},
    {kAll, "c*45066c0b-3b4b-4de7-80ed-81b5b48e5ab8", Op::NAME, 0},
    {kAll, "i*25bc21ac-3a53-40ca-a65e-862bf72f6b95", Op::FIRST, 0},
    {kAll, "i*9398e8d6-9d74-4b9e-bee9-da9083f75e34", Op::LAST, 0},
    {kAll, "r*c2d7499f-817e-4c7f-9919-8c12ca2dc620", Op::R, 2562},
    {kAll, "r*9896d15a-4b99-4fe0-ab43-8eaece53ffdc", Op::R, 2561},
    {kAll, "r*5ad55d41-9d31-4e2e-8b36-1560b4bcc2ff", Op::R, 2561},
    {kAll, "i*8b3c5618-8ca0-4ec9-b72f-172b3d77a5ea", Op::I, 2275},
    {kAll, "r*a41a8058-df5b-4c94-b11c-a1cbc807c9fd", Op::R, 2400},
    {kAll, "r*0981aa07-599c-47a1-a1ef-b314f8e1d861", Op::R, 2401},
    {kAll, "i*b0ca0ec6-1c62-489e-9dc7-7f5e9aec771b", Op::I, 2419},
    {kAll, "r*278550dc-8bc4-412b-b368-173d69cac18c", Op::R, 2559},
    {kAll, "r*aff16419-409d-447e-b674-4842bfd190c9", Op::R, 2560},
    {kAll, "i*cba19f9d-b086-400b-a4a7-fb72cccd6529", Op::RI, 2560},
    {kAll, "acr*8a4b4761-8625-4301-b288-ec1858847b22", Op::DIAM, 0},
    {kAll, "r*165646f0-b19e-425e-99f2-6a09abfb5829", Op::R, 2564},
    {kAll, "r*c92c950f-b4d7-4d23-b7b4-320f5870eed8", Op::R, 2563},
    {kAll, "r*1ebc90bd-0e9a-45d3-a790-3b244bb347a1", Op::R, 2565},
    {kAll, "r*279d21bf-9cba-4de3-b23f-233733a11f36", Op::R, 2566},
    {kAll, "r*b54ee62c-e56c-4db0-ad45-0a697ef1c967", Op::R, 2567},
    {kAll, "r*2f055544-fbcf-44da-a737-1a628c850b48", Op::R, 2307},
    {kAll, "r*a85594af-307d-419b-aa0c-19343c73e5ee", Op::R, 2315},
    {kAll, "r*b3521505-8360-4a6e-a647-f08a829dc38b", Op::R, 2277},
    {kAll, "r*b44e1fa4-0728-49b7-a51e-3bee6035a515", Op::R, 2572},
    {kAll, "r*d015242a-db38-42b4-aada-73ef9d3f5964", Op::R, 2573},
    {kType2, "r*743753ea-8d3a-4e59-9b47-4c58a1fcb6bd", Op::RA, 2428},
    {kType2, "r*953ea838-e390-4051-8bd1-bf5537426763", Op::R, 2426},
    {kType2, "r*2e2fabc5-ec92-48a1-8ca9-daa49a9b5336", Op::R, 2425},
    {kType2, "r*16145177-d03d-4812-817f-7e828925dec5", Op::R, 2427},
    {kType2, "r*e1241c7f-3946-46b1-acf0-62b114e344df", Op::R, 2429},
    {kType2, "i*b6d13d88-3b5a-4443-b219-b06d9f7f3b41", Op::I, 2424},
    {kType2, "r*444f2d88-ad6c-4355-a04c-b6f0640619e7", Op::R, 2317},
    {kCustom, "r*50b6c9f1-5d42-448d-9b3d-2c14da3abaf4", Op::R, 2443},
    {kCustom, "r*0d1fa818-c5ad-4b7e-90ff-e740646b80a4", Op::R, 2437},
    {kCustom, "r*4032d474-3aae-4aac-ad54-27c2ed5b7ae5", Op::RA, 2435},
    {kCustom, "r*c1aab557-ebda-4a83-9caf-fb9966a7880a", Op::RA, 2436},
    {kCustom, "r*14881d73-a093-4ed2-b6f8-34b9ef228ed7", Op::R, 2433},
    {kCustom, "r*fa8ca26b-b138-4bd3-85d7-20b20e9d3ae9", Op::R, 2434},
    {kCustom, "r*e12c593b-a75c-417f-bef1-d26a063d13a1", Op::R, 2317},
    {kCustom, "i*809de68d-89a3-4fbe-a046-36778b7fce9c", Op::I, 2439},
    {kCustom, "r*78a9c4e6-8cc4-49f6-898c-b414921dc334", Op::R, 2442},
    {kCustom, "r*20de637f-19b2-4812-805d-04a8635f08fe", Op::R, 2440},
};
// Section-level rows for packed sections. They are all kAll, so the group flags HIESC2 passes hold
// none of them back. The three TEST rows name keys for which `write` deliberately sets nothing.
const Item kPackedSection[] = {
    {kAll, "c*4e76062a-0fae-4b84-9850-996cf26c3d3b", Op::NAME, 0},
    {kAll, "c*4bc23623-ec98-496c-8810-ebe10b62051d", Op::NAME, 0},
    {kAll, "i*92b05f0e-0956-4399-aed0-9e7e8eff1344", Op::FIRST, 0},
    {kAll, "i*3657813a-d9bd-409c-afaf-90688afe3ad1", Op::LAST, 0},
    {kAll, "r*199c57dc-6b0e-46db-8d8c-3870b03a1802", Op::DIAM, 0},
    {kAll, "r*31dcf1b1-f485-4f77-bfbb-ae0589848d28", Op::R, 2566},
    {kAll, "r*e9c4c208-db10-4beb-a93f-65d75275ad5b", Op::R, 2571},
    {kAll, "r*27582e5b-5540-4930-8026-194a4e2af380", Op::R, 2558},
    {kAll, "r*384c1ebf-2ea4-46fd-a062-dbb5134002d3", Op::R, 2567},
    {kAll, "r*124204d8-eaa5-4ea3-be07-f77e1b782a21", Op::R, 2561},
    {kAll, "r*986376a5-7a56-497d-8ebb-2522c93e502a", Op::R, 2559},
    {kAll, "r*545af76b-9e28-44f8-90e6-610ddca55533", Op::R, 2570},
    {kAll, "r*7239f69f-295f-47c6-bdea-2fcaa8491392", Op::R, 2568},
    {kAll, "r*5c989d99-c574-4d16-be8c-24849fdb904a", Op::R, 2364},
    {kAll, "r*55e32372-db64-4b9d-8b99-ed3f9cfe3b8c", Op::R, 2365},
    {kAll, "r*ac1340b2-1d49-41ac-a92d-33e843bfb535", Op::R, 2376},
    {kAll, "r*3a19d5c0-b7e7-4bde-918c-3b82c85d165c", Op::R, 2377},
    {kAll, "r*ce3ea545-b279-4f9e-82f3-6a9d99009e65", Op::R, 2378},
    {kAll, "r*0615faa1-dd47-4dbc-9cba-656f9aa039f1", Op::R, 2561},
    {kAll, "r*c36d755c-73b2-4048-8087-c6baf9c8bfcd", Op::AREA, 0},
    {kAll, "r*5948413e-3335-44fa-97a5-e6bb72d6a9e5", Op::R, 2560},
    {kAll, "c*344830ad-f548-4ad5-986a-d817fa60ba65", Op::TEST, 0},
    {kAll, "c*40450660-5878-4fe9-bdc0-8d258034b507", Op::TEST, 0},
    {kAll, "c*5bbb58e4-024f-40d2-a3a8-088348fb816a", Op::TEST, 0},
    {kAll, "c*23181fed-e6ef-44e1-b319-0fc4d57c611d", Op::MODE, 0},
};
// Stage-level rows, shared by both kinds of section and indexed by stage number. Groups add up: a
// custom tray section gets the kAll, kTray and kCustom rows, so list 2523 is then written under
// two keys. The same list can also have a different key by kind, as 2502 has for packed and for
// tray sections.
const Item kStage[] = {
    {kAll, "i*e380a957-42e9-4bdd-96a1-be3a87b10e19", Op::STAGE, 0},
    {kAll, "r*1fccda36-fffa-42be-9cfa-63d3f306f3dc", Op::R, 2499},
    {kAll, "r*95fae191-536b-4fe5-98d4-30d469acf4a2", Op::R, 2520},
    {kAll, "r*5d5a6a75-3c8d-4ce9-8966-1c170d8b6fc8", Op::R, 2518},
    {kPacked, "r*b7c79056-dece-432d-a282-af709fdf5ffc", Op::R, 2512},
    {kPacked, "r*00f918b8-0259-4c46-b814-00bd1627cbe6", Op::R, 2532},
    {kPacked, "r*5f8edb54-c0ea-43de-9dc9-df14138bf61f", Op::R, 2533},
    {kPacked, "r*3c392777-3f34-4dc7-b5c9-6f6ae2928af4", Op::R, 2511},
    {kPacked, "r*46dfe729-1dd1-4fec-9bb1-f8784f59fa4d", Op::R, 2502},
    {kPacked, "r*34a0139e-e91d-4dd7-9428-af6aae001948", Op::R, 2534},
    {kTray, "r*67931cf7-cba7-4cbd-9e26-e819a8060eb4", Op::R, 2502},
    {kTray, "r*397b3220-3647-43b8-91a8-f07eba6a1446", Op::R, 2512},
    {kTray, "r*9752dbb8-8355-47e6-acdc-56aeaa963d89", Op::R, 2504},
    {kTray, "r*80ea0912-5f68-4a74-9ecc-aba8a9923dc1", Op::R, 2519},
    {kTray, "r*2e52c080-4039-4140-8303-a06fb35b0621", Op::R, 2521},
    {kTray, "r*974299cb-a2f2-4acd-ab9d-c633b0fe0114", Op::R, 2513},
    {kTray, "r*a0213bec-4eee-4a90-be29-b1a4c741d9ec", Op::R, 2514},
    {kTray, "r*9efe5ce4-7fd9-462d-a7ba-70d5ed08105e", Op::R, 2515},
    {kTray, "r*5ba78cd6-b56f-4716-bfac-6248b8df45fb", Op::R, 2503},
    {kTray, "r*7e9dd3f6-4689-4f4e-80c2-85ae530ef1eb", Op::R, 2535},
    {kTray, "r*927a02bb-101f-4ecc-a4ac-74d2cfde6679", Op::R, 2536},
    {kTray, "r*acb0ce70-4168-4db1-8f10-163d2ce71ff5", Op::R, 2537},
    {kTray, "r*8f26768d-c9bb-4b5e-a599-b2463f17898a", Op::R, 2522},
    {kTray, "r*60416702-441e-464f-ada4-57de8e4a9ca7", Op::R, 2498},
    {kTray, "r*75b6fb17-34f2-4614-abe8-954cfe9f448e", Op::R, 2523},
    {kTray, "r*fff28582-5707-408d-bdfd-506803350433", Op::R, 2524},
    {kTray, "r*25b638a5-649c-47c9-bb60-9199348e9453", Op::R, 2525},
    {kTray, "r*df5b7b81-ae9f-4fb8-9d70-756605f3a460", Op::R, 2526},
    {kTray, "r*b3ce10ed-55b5-4dfd-8c45-05026d60b3a4", Op::R, 2527},
    {kTray, "r*9af57032-c6b1-411c-bcc1-cf180afda90f", Op::R, 2528},
    {kTray, "r*34b39cad-0b1c-4013-9d8f-50b68c41176f", Op::R, 2505},
    {kTray, "r*a15f988f-9d66-4809-84ce-6c93fc9877a2", Op::R, 2506},
    {kTray, "r*4ca2c2bb-3e8b-4920-9fbb-0cedc119346a", Op::R, 2507},
    {kTray, "r*13f8a015-b15b-4f8e-8c35-33abaf6ab89f", Op::R, 2508},
    {kTray, "r*cc7bf30f-aca3-4fac-8474-f3f1286681e8", Op::R, 2509},
    {kTray, "r*1cff019d-ea72-4967-8bd0-c649cae30610", Op::R, 2510},
    {kTray, "r*288d8838-59a3-49aa-841a-a56434930a0f", Op::R, 2538},
    {kTray, "r*9ac716ea-91c5-408a-b283-3a7e710fc1fc", Op::R, 2539},
    {kTray, "r*a26be927-ddbb-48ee-bed8-14d1612ee20b", Op::R, 2540},
    {kTray, "r*02c48a1d-432d-4020-b1b1-1e69585f29ad", Op::R, 2529},
    {kTray, "r*15f832ac-a72f-44ba-9f07-3d30be4ed9f5", Op::R, 2530},
    {kTray, "r*c1a4d8f5-20cd-4713-bc99-1a5a97c289d9", Op::R, 2531},
    {kTray, "r*2f0e06bf-ae32-49aa-9fc9-f91c491d9351", Op::R, 2516},
    {kTray, "r*010ac613-b28c-4293-b991-d536e847a6c7", Op::R, 2517},
    {kTray, "r*d068936f-1846-4115-a8fd-2c8ae7d4b2cb", Op::R, 2506},
    {kTray, "r*c5119096-d120-49e1-b3e2-0af6a8f18ef4", Op::R, 2507},
    {kTray, "r*3a40f245-8f02-43fe-b5ee-30514cebdd09", Op::R, 2500},
    {kTray, "r*9e95d624-6e50-4f5f-a8d1-cc01be08916d", Op::R, 2501},
    {kType2, "r*704046fd-bb58-4c8e-b40c-72576c147d5a", Op::R, 2529},
    {kType2, "r*a10945e5-ce97-45aa-aa52-79214a462bbd", Op::R, 2530},
    {kType2, "r*48639b84-e53f-43f1-a6b8-b68e496d03dc", Op::R, 2531},
    {kType2, "r*80fb891e-9532-498d-aadc-7c6aff454281", Op::R, 2523},
    {kType2, "r*2bb93013-65b4-4ba6-ac43-856db0da3cb6", Op::R, 2525},
    {kType2, "r*46f1f36b-ba74-40c8-817f-843bcc35628c", Op::R, 2527},
    {kType2, "r*7b425158-25e9-47e4-a605-4ed7f57761d1", Op::R, 2524},
    {kType2, "r*cf67b805-4449-4403-8cbd-1c6da41c3963", Op::R, 2526},
    {kType2, "r*95b2c29c-4303-4f26-85b0-764ce534ab9e", Op::R, 2528},
    {kType2, "r*e47d487b-3984-4c19-92cd-b2e81c353004", Op::R, 2505},
    {kType2, "r*35573768-1d44-43bb-a2f0-eee96d8c0937", Op::R, 2506},
    {kType2, "r*f3397ea2-aaf2-4186-b8a9-96f5049ac0a5", Op::R, 2507},
    {kType2, "r*f5eb0dbc-8b19-413e-926b-dd8f076ab00c", Op::R, 2535},
    {kType2, "r*8edcb427-8b22-4fff-baeb-64010e76e80c", Op::R, 2536},
    {kType2, "r*44fa747c-c757-4474-a82f-44e793f4eec7", Op::R, 2537},
    {kType2, "r*9ba09991-17a2-4f57-bf7b-8dce60d23120", Op::R, 2508},
    {kType2, "r*d3af6147-baf5-4add-a561-014ba084e085", Op::R, 2538},
    {kType2, "r*dcb10d1a-401a-40c9-8e88-4cfd3b4f4f05", Op::R, 2539},
    {kType2, "r*17a7cd58-4ddb-438c-b374-b0524b8ceeb6", Op::R, 2540},
    {kCustom, "r*b397ba2f-486b-4459-898b-f469da62f5e3", Op::R, 2522},
    {kCustom, "r*f115870e-add0-406b-aaae-2e6f876b9f51", Op::R, 2523},
    {kCustom, "r*03528ba7-9943-454f-beeb-84592fd5a001", Op::R, 2524},
    {kCustom, "r*6cc8131b-4379-4056-927e-d94e0c5a0f86", Op::R, 2505},
    {kCustom, "r*6061f36f-4d69-4a38-b4dd-743216fa3fd0", Op::R, 2535},
    {kCustom, "r*01ad67ec-0241-477c-bb3f-2ba2cd71048c", Op::R, 2508},
};
// The key prefixes of the record constants below go with the way the record is reached: `acf*`
// arrays are searched by an eight-character name through `array_named`, `aif*` arrays by an
// integer id through `find_or_append`, and `f*` fields hold one record that `replace_field`
// renews. A key used with the wrong helper would not fit the kind of id passed.
const char* const kOptionArray = "acf*15eac755-e496-477a-b18c-86aebd531356";
const char* const kOptionType = "77a6d28d-482e-4791-82b4-e45dfd81f89f";
const char* const kTrayArray = "acf*0c015f9d-ee57-4d81-9fcc-a1d975062e73";
const char* const kTrayType = "5d7148af-af4e-42a6-842c-55f69057c831";
const char* const kPackedArray = "acf*dbf4d796-b8d5-4b7a-b183-359261e59125";
const char* const kPackedType = "5c8dea47-5a25-459b-96d9-6f005493bb3c";
const char* const kMarkerArray = "acf*c1ff7531-b00f-4fa3-bdc0-094717449488";
const char* const kMarkerType = "7c47ef5f-d511-4d53-8d72-3d3d1823f1a4";
const char* const kMarkerStages = "aif*1249967a-7cff-4aaa-960e-69bfe121cecf";
const char* const kMarkerStageType = "3223ab83-4299-4a2b-a711-42ca7e0d946b";
const char* const kTrayStageField = "f*63a7d7d4-148b-40a4-b47f-35e3fd1118ae";
const char* const kPackedStageField = "f*302d30da-a4f3-4e99-ab34-bc07e3e1926e";
const char* const kStageListType = "99a6bcbe-25d0-482e-aaf3-25d8d3f6eaaf";
const char* const kStageArray = "aif*5cfb22eb-7bd9-47ea-a3b1-b870b28a03e7";
const char* const kStageType = "d9b4fa40-e5d8-4dae-b42f-a08b07d55632";
const char* const kDetailField = "f*f367540e-02b2-44fa-ae55-b23462529963";
const char* const kDetailType = "0bcb7b48-74ff-4ed8-ba27-bc011445f730";
const char* const kDetailStages = "aif*b2a4751d-1e09-46c5-bcef-7729a5321926";
const char* const kDetailStageType = "09853060-62a1-4ffd-8f26-a92bc36415ec";
// The six sub-records of a tray section's detail record, field key and type.
const char* const kDetailSubs[6][2] = {
    {"f*e9c41e00-8c0c-415e-bad5-11c5192448dc", "b4ec7b1f-9855-41fe-9ec1-17d794eea68f"},
    {"f*2f482f16-1f59-4121-86fe-294b2af9a8ae", "9ff54213-ea18-4369-8c19-c87f09dd54ab"},
    {"f*30db38a9-0870-4d32-9012-7ef553d70c40", "e9f615c5-511e-4962-bab7-2f7bd2d80ae8"},
    {"f*8a4722be-edd6-4192-982c-947ae58937ac", "82ace9f6-2a86-4ff3-a29e-3e1df9d47f31"},
    {"f*a11b8d20-b93a-4fdc-a1de-f1b62a308fd1", "3a1273ca-4bbc-4897-ba6e-3ea48edb4e84"},
    {"f*4bf8a518-8abf-447b-8140-36fd7602e5d6", "2f2804bd-207b-467d-8669-67866434fb06"}};
const char* const kMarkerInt1 = "i*b55a2dfe-1a60-412b-adf3-44a2f4efc18c";
const char* const kMarkerInt2 = "i*d90b0fb6-f3fb-461c-8d44-f2e86a827151";
const char* const kStageCount = "i*0e8fd76e-84ee-434c-a59c-ee9c0fb5764e";
// In the order of the totals HIERWR adds up, from words 2558, 2560 and 2559. The order matters
// because writing stops at the first zero total.
const char* const kTotals[3] = {"r*bcf01e24-9ad5-4bfa-8b3d-8b674dd75412", "r*22374949-571a-4d60-90bc-e692248b968a",
                                "r*64138a46-7431-4f26-a4f6-1f6aee75ed97"};
// Both keys receive the same value, the number of sections.
const char* const kSections[2] = {"i*d5795921-669d-47c7-83a3-ab702236d2d6", "i*bd2ff0d6-d0e4-419f-b3e2-df375e09003e"};
// The section area from its diameter, with the constant the sizing library uses.
constexpr Real kQuarterPi = 0.7853975296020508;

// The hierarchy calls take the length of each key and type as a separate argument at the end, so
// the length is always computed from the constant itself.
Int len(const char* s) { return static_cast<Int>(std::char_traits<char>::length(s)); }

// The working context of one HIERWR call: views of INTV and REALV, the hierarchy's store and top
// handles, and the two missing markers. HIERWR must fill all of it before a method is used.
// Methods that return a record handle return 0 on failure, and otherwise leave the caller to
// release the handle.
struct W {
  IVec intv;
  RVec realv;
  Int store = 0, top = 0, imiss = 0;
  Real missing = 0;

  // Reads through one indirection: INTV word w holds the position of the list's first element. If
  // word 2267 holds 5000, element 3 is read at INTV 5002. Call `has(w)` first, since a missing
  // marker in the word would be used as a position.
  Int ilist(Int w, Int k) const { return intv(intv(w) + k - 1); }
  // The position still comes from INTV; only the element is read from REALV.
  Real rlist(Int w, Int k) const { return realv(intv(w) + k - 1); }
  // Tests the position word, not the element. An element of a list that is present can still be
  // missing, and is tested separately.
  bool has(Int w) const { return dms::position_given(intv(w), imiss); }
  // A section name takes two words of four characters, so section 3 uses elements 5 and 6 of the
  // list at word 985. Without that list the result is eight blanks, which keeps the length
  // `array_named` needs.
  std::string name(Int k) const {
    if (!has(985)) return std::string(8, ' ');
    Word a, b;
    a.i = ilist(985, 2 * k - 1);
    b.i = ilist(985, 2 * k);
    return unpack4(a) + unpack4(b);
  }
  // A missing or NaN value leaves the key untouched instead of storing the marker as if it were a
  // result. Callers can therefore pass list values straight in.
  void real(Int rec, const char* key, Real v) const {
    if (dms::below_marker(v, missing) && !std::isnan(v)) JWSETVAL(&rec, key, &v, nullptr, len(key));
  }
  void integer(Int rec, const char* key, Int v) const { JWSETVAL(&rec, key, &v, nullptr, len(key)); }
  // The call passes the key's length but none for the text, so the value is brought to exactly
  // eight characters, by padding with blanks or by cutting.
  void text(Int rec, const char* key, const std::string& t) const {
    std::string s = t;
    s.resize(8, ' ');
    JWSETVAL(&rec, key, s.data(), nullptr, len(key));
  }
  // Asks the library for the element of the parent's array that carries the name `id`. The length
  // 8 is fixed in the call, so `id` must have at least eight characters; both sources used here
  // join two four-character words. The handle comes back in `elem`, which stays 0 if the library
  // sets nothing.
  Int array_named(Int parent, const std::string& id, const char* key, const char* type) const {
    Int elem = 0;
    JQHIER_ARRAYGTF(&store, &top, &parent, id.data(), &elem, key, type, 8, len(key), len(type));
    return elem;
  }
  // Looks the id up first so that a stage already in the array is reused and not appended twice.
  // Only when the search gives -1 is a record created, and it is appended at once so that it
  // belongs to the parent before the caller releases the handle.
  Int find_or_append(Int parent, const char* key, Int id, const char* type) const {
    const Int zero = 0;
    const Int loc = JWARRAYFINDID(&parent, key, &id, &zero, len(key));
    if (loc != -1) return JWARRAYVALUEATLOCATIONREF(&parent, key, &loc, len(key));
    const Int r = JWTOPCREATERECORD(&store, type, len(type));
    if (r != 0) JWARRAYAPPEND(&parent, key, &id, &zero, &r, &zero, len(key));
    return r;
  }
  // Deletes the record the field held before creating the new one, so that nothing from an earlier
  // set of results, such as stages a section no longer has, remains under it. If the creation
  // fails the old record is gone all the same and 0 is returned.
  Int replace_field(Int parent, const char* key, const char* type) const {
    const Int old = JWGETVALREF(&parent, key, len(key));
    if (old != 0) JWDELETE(&old);
    const Int r = JWTOPCREATERECORD(&store, type, len(type));
    if (r != 0) JWSETVAL(&parent, key, &r, nullptr, len(key));
    return r;
  }
};

// Zero is the handle of a record that could not be had, so it is passed over here and callers need
// not test before giving back.
void release(Int h) {
  if (h != 0) JWRELEASE(&h);
}

// A valid integer from an INTV list: one the sizing left as the integer missing marker is absent.
bool int_given(const W& w, Int v) { return dms::not_marker(v, w.imiss); }

// Values of one record from a table, for section k (or stage j of section k), groups as flagged.
void write(const W& w, Int rec, const Item* items, size_t n, Int k, Int j, const bool* groups) {
  // The stage bounds fall back to 0 without their lists. In the calls made here both lists are
  // present, because HIERWR checks words 2267 and 2268 before it handles a section.
  const Int first = w.has(2267) ? w.ilist(2267, k) : 0, last = w.has(2268) ? w.ilist(2268, k) : 0;
  // Without a diameter list the diameter becomes the missing marker, so the DIAM and AREA cases
  // write nothing.
  const Real d = w.has(2557) ? w.rlist(2557, k) : w.missing;
  // With a diameter of 2 the area is 0.7853975 * 4 = 3.14159. It is computed even from a missing
  // diameter, but the AREA case tests the diameter before using it.
  const Real area = kQuarterPi * d * d;
  for (size_t m = 0; m < n; ++m) {
    const Item& it = items[m];
    if (!groups[it.group]) continue;
    // A positive j marks a stage record and indexes the stage lists directly by stage number; j of
    // 0 marks a section record and indexes by section. For section 2 with stages 5 to 9, the
    // section rows read element 2 and the stage rows elements 5 to 9.
    const Int at = j > 0 ? j : k;
    switch (it.op) {
      case Op::NAME: w.text(rec, it.key, w.name(k)); break;
      case Op::FIRST: w.integer(rec, it.key, first); break;
      case Op::LAST: w.integer(rec, it.key, last); break;
      case Op::STAGE: w.integer(rec, it.key, j); break;
      case Op::R:
        // Two tests apply: the list must exist, and `real` then drops a missing element.
        if (w.has(it.word)) w.real(rec, it.key, w.rlist(it.word, at));
        break;
      case Op::I:
        // The element is tested here because `integer` would write the missing marker as an
        // ordinary number.
        if (w.has(it.word) && int_given(w, w.ilist(it.word, at))) w.integer(rec, it.key, w.ilist(it.word, at));
        break;
      case Op::RA:
        if (w.has(it.word) && dms::below_marker(d, w.missing)) w.real(rec, it.key, (kQuarterPi * d) * d * w.rlist(it.word, at));
        break;
      case Op::RI:
        // An integer key: the nearest integer of the real, under the real's missing rule.
        if (w.has(it.word)) {
          // The marker and NaN tests have to come before the rounding, since `llround` gives no
          // defined result for a NaN or for a value too large for its type. Halves round away from
          // zero: 2.5 becomes 3.
          const Real v = w.rlist(it.word, at);
          if (dms::below_marker(v, w.missing) && !std::isnan(v)) w.integer(rec, it.key, static_cast<Int>(std::llround(v)));
        }
        break;
      case Op::DIAM: w.real(rec, it.key, d); break;
      case Op::AREA:
        // The test is on the diameter, not on the area: squaring the marker and scaling it would
        // give a number that no longer stands for a missing value.
        if (dms::below_marker(d, w.missing)) w.real(rec, it.key, area);
        break;
      // The text is RATING only when the mode list exists and holds 0 for the section. Any other
      // entry, and an absent list, gives SIZING. Both texts are already padded to eight
      // characters.
      case Op::MODE: w.text(rec, it.key, w.has(2270) && w.ilist(2270, k) == 0 ? "RATING  " : "SIZING  "); break;
      case Op::TEST: break;  // a placeholder text is no result
    }
  }
}

// HIESTG: the stage list of section k under field `field`, one stage record per stage.
void HIESTG(const W& w, Int section, Int k, const char* field, bool packed, bool type2, bool custom) {
  // The list is made anew each time, so the stages appended below are the only ones in it.
  const Int list = w.replace_field(section, field, kStageListType);
  if (list == 0) return;
  // Read without a `has` test; the check on words 2267 and 2268 in HIERWR covers it.
  const Int first = w.ilist(2267, k), last = w.ilist(2268, k);
  // In the order of HierwrGroup. The last two flags are opposites, so a stage gets either the
  // packed or the tray rows, never both.
  const bool groups[5] = {true, type2, custom, packed, !packed};
  // Stage numbers run over the whole column, not from 1 within the section, and serve as both
  // record id and list index. If the last stage lies before the first, the list record exists but
  // stays empty.
  for (Int j = first; j <= last; ++j) {
    const Int st = w.find_or_append(list, kStageArray, j, kStageType);
    // Leaves the loop without returning, so that the list handle is still released after it.
    // Stages already written stay.
    if (st == 0) break;
    write(w, st, kStage, std::size(kStage), k, j, groups);
    release(st);
  }
  release(list);
}

// HIESUB: the detail record of tray section k: one empty record per stage and its six sub-records.
void HIESUB(const W& w, Int section, Int k) {
  // Replacing the record also drops the stage records and sub-records it held.
  const Int rec = w.replace_field(section, kDetailField, kDetailType);
  if (rec == 0) return;
  for (Int j = w.ilist(2267, k); j <= w.ilist(2268, k); ++j) {
    const Int st = w.find_or_append(rec, kDetailStages, j, kDetailStageType);
    if (st == 0) break;
    // Only the handle is given back here; the record was appended to the detail record beforehand
    // and gets no values.
    release(st);
  }
  // Each sub-record is created empty and its handle given back at once. One that cannot be made
  // returns 0, which `release` ignores, so the others are still tried.
  for (const auto& sub : kDetailSubs) release(w.replace_field(rec, sub[0], sub[1]));
  release(rec);
}

// HIESC1: tray section k with its stage list and detail record.
void HIESC1(const W& w, Int option, Int k) {
  // Without the list at word 2273 the type is 0, which selects neither special group, and the
  // section gets the general tray rows only.
  const Int t = w.has(2273) ? w.ilist(2273, k) : 0;
  // Type 2 alone is not enough: the list at word 2423 must also hold 1 for the section. Since the
  // two flags need different values of `t`, they cannot both be set.
  const bool type2 = t == 2 && w.has(2423) && w.ilist(2423, k) == 1, custom = t == 10;
  const Int rec = w.array_named(option, w.name(k), kTrayArray, kTrayType);
  if (rec == 0) return;
  // HIESTG and HIESUB replace what they write, each under its own field of the section record,
  // while the section record itself is the one found by name.
  HIESTG(w, rec, k, kTrayStageField, false, type2, custom);
  HIESUB(w, rec, k);
  const bool groups[5] = {true, type2, custom, false, true};
  // The 0 for j makes `write` index its lists by section k and not by stage.
  write(w, rec, kTraySection, std::size(kTraySection), k, 0, groups);
  release(rec);
}

// HIESC2: packed section k with its stage list.
void HIESC2(const W& w, Int option, Int k) {
  // Tray and packed sections go by the same names but live in separate arrays with separate record
  // types.
  const Int rec = w.array_named(option, w.name(k), kPackedArray, kPackedType);
  if (rec == 0) return;
  // The flags for type 2 and custom are tray matters and stay off; `packed` turns the packed stage
  // rows on and the tray rows off.
  HIESTG(w, rec, k, kPackedStageField, true, false, false);
  const bool groups[5] = {true, false, false, true, false};
  write(w, rec, kPackedSection, std::size(kPackedSection), k, 0, groups);
  release(rec);
}

// Adds the marker record that tray and packed sections alike receive, in an array of its own under
// the option. Its stages are looked up by number, so a stage record already there gets its two
// integers set again and is not duplicated.
void markers(const W& w, Int option, Int k) {
  const Int rec = w.array_named(option, w.name(k), kMarkerArray, kMarkerType);
  if (rec == 0) return;
  for (Int j = w.ilist(2267, k); j <= w.ilist(2268, k); ++j) {
    const Int st = w.find_or_append(rec, kMarkerStages, j, kMarkerStageType);
    // As in the other stage loops, a failure ends the loop but still reaches the release of the
    // section's marker record.
    if (st == 0) break;
    w.integer(st, kMarkerInt1, 101);
    w.integer(st, kMarkerInt2, 101);
    release(st);
  }
  release(rec);
}

// The option's totals, in order, up to the first that is zero.
void option_values(const W& w, Int option, Int stages, const Real (&t)[3], Int nsec) {
  // With no stage in any section nothing is written, not even a zero count.
  if (stages == 0) return;
  w.integer(option, kStageCount, stages);
  for (int m = 0; m < 3; ++m) {
    // Returns from the function, so a zero total holds back the later totals and the section count
    // as well. With totals 3, 0 and 5, the stage count and the 3 are written, but neither the 5
    // nor the number of sections.
    if (t[m] == 0.0) return;
    w.real(option, kTotals[m], t[m]);
  }
  for (const char* key : kSections) w.integer(option, key, nsec);
}

}  // namespace

// Opens the store and top record, gets the block and its option, then writes each section with its
// markers and adds up the totals, which go to the option last. The arrays are only read; the
// results leave through the hierarchy library alone.
void HIERWR(Int* blkptr, Int& lintv, Int* intv, Int& lrealv, Real* realv) {
  W w;
  w.intv = IVec(intv, lintv);
  w.realv = RVec(realv, lrealv);
  w.imiss = DMS_GLOBAL.i(dmsw::IMISS);
  w.missing = DMS_RGLOB.r(dmsw::RMISS);
  const Int zero = 0, one = 1, minus = -1;
  // Without a store, or a top record below, there is nowhere to write, and the routine ends before
  // any setting on the top record has been changed.
  w.store = JQHIER_GETADSTOP(&zero);
  if (w.store == 0) return;
  w.top = JWTOPTOPRECORD(&w.store);
  if (w.top == 0) return;
  // Paired with the call after the sections that sets the output back to -1. There is no return
  // between the two, so an early exit added in this stretch would have to make that second call as
  // well.
  JWTOPRECORDSETREADINGSELECTEDOUTPUT(&w.top, &one);
  const Int block = JQHIER_GETACHANDLE(blkptr);
  Word a, b;
  a.i = w.intv(1264);
  b.i = w.intv(1265);
  // The option's name is held as two four-character words, which together give the eight
  // characters `array_named` passes on.
  const Int option = w.array_named(block, unpack4(a) + unpack4(b), kOptionArray, kOptionType);
  const Int nsec = w.intv(2484);
  // This check carries the routines below: they read the first stage, last stage and section kind
  // at words 2267, 2268 and 2269 without testing again. If it fails, only the closing call and the
  // releases are left to do.
  if (option != 0 && dms::position_given(nsec, w.imiss) && w.has(2267) && w.has(2268) && w.has(2269)) {
    Int stages = 0;
    Real t[3] = {0, 0, 0};
    // In the order of `kTotals`, which is not the numeric order of the words.
    const Int tw[3] = {2558, 2560, 2559};
    for (Int k = 1; k <= nsec; ++k) {
      // A 0 in the list at word 2269 means a tray section; any other value is handled as packed.
      if (w.ilist(2269, k) == 0) HIESC1(w, option, k);
      else HIESC2(w, option, k);
      markers(w, option, k);
      // A section whose stages run backwards has none.
      stages += std::max<Int>(0, w.ilist(2268, k) - w.ilist(2267, k) + 1);
      // A missing element is left out of its sum, so one section without a value does not push the
      // total up to the marker. For stages, a section from 5 to 9 counts 5, while one from 9 to 5
      // gives -3 and counts 0.
      for (int m = 0; m < 3; ++m)
        if (w.has(tw[m]) && dms::below_marker(w.rlist(tw[m], k), w.missing)) t[m] += w.rlist(tw[m], k);
    }
    // Comes after the loop because the totals cover all sections; the sections themselves are
    // already written, whatever the totals turn out to be.
    option_values(w, option, stages, t, nsec);
  }
  // Made even when the option or its lists were absent, since the setting was changed before
  // either was looked at.
  JWTOPRECORDSETREADINGOUTPUT(&w.top, &minus);
  release(option);
  release(block);
  release(w.top);
}

}  // namespace kdx
