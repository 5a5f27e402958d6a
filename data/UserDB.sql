-- The template of every user's database (UserDB.db9). The build turns this
-- script into UserDB.tpl beside the binaries; at login the template updater
-- adds what a user's database lacks of it and never removes anything.
--
-- Declared types give the field kinds the program reads: ids, states and
-- Unix dates INTEGER, date-times (day counts) REAL, texts TEXT, compressed
-- chat contents BLOB. Row ids are plain INTEGER PRIMARY KEY columns.

-- The model of the per-conversation tables "Histories_<type>_<group>_<user>";
-- it holds no messages of its own (an old database kept them here).
create table Histories (
  ID INTEGER PRIMARY KEY,
  OwnerUserID INTEGER,
  GroupType INTEGER,
  GroupID INTEGER,
  RemoteUserID INTEGER,
  FromUserID INTEGER,
  ToUserID INTEGER,
  MsgID TEXT,
  MsgContent BLOB,
  SaveDate INTEGER,
  TransState INTEGER
);

create table Recents (
  ID INTEGER PRIMARY KEY,
  OwnerUserID INTEGER,
  GroupType INTEGER,
  GroupID INTEGER,
  RemoteUserID INTEGER,
  FromUserID INTEGER,
  ToUserID INTEGER,
  MsgID TEXT,
  MsgContent BLOB,
  SaveDate INTEGER,
  ReadState INTEGER
);
create index IX_Recents_Conversation on Recents (OwnerUserID, GroupType, GroupID, RemoteUserID);

create table ChatGraphics (
  ID INTEGER PRIMARY KEY,
  OwnerUserID INTEGER,
  GroupType INTEGER,
  GroupID INTEGER,
  RemoteUserID INTEGER,
  FromUserID INTEGER,
  ToUserID INTEGER,
  GraphicID TEXT,
  FileExt TEXT,
  TransState INTEGER,
  SaveDate INTEGER
);
create index IX_ChatGraphics_GraphicID on ChatGraphics (GraphicID);

create table ChatAudios (
  ID INTEGER PRIMARY KEY,
  OwnerUserID INTEGER,
  GroupType INTEGER,
  GroupID INTEGER,
  RemoteUserID INTEGER,
  FromUserID INTEGER,
  ToUserID INTEGER,
  AudioID TEXT,
  AudioSeconds INTEGER,
  FileExt TEXT,
  TransState INTEGER,
  SaveDate INTEGER,
  ReadState INTEGER
);
create index IX_ChatAudios_AudioID on ChatAudios (AudioID);

create table ChatMedias (
  ID INTEGER PRIMARY KEY,
  OwnerUserID INTEGER,
  RemoteUserID INTEGER,
  FromUserID INTEGER,
  ToUserID INTEGER,
  MediaChatID TEXT,
  MediaType INTEGER,
  MediaState INTEGER,
  StartDate INTEGER,
  EndDate INTEGER,
  ReadState INTEGER
);
create index IX_ChatMedias_MediaChatID on ChatMedias (MediaChatID);

create table AddFriendHistories (
  ID INTEGER PRIMARY KEY,
  OwnerUserID INTEGER,
  OwnerAuthType INTEGER,
  RemoteUserID INTEGER,
  RemoteUserNickname TEXT,
  FromUserID INTEGER,
  ToUserID INTEGER,
  AddState INTEGER,
  ApplyReason TEXT,
  RefuseReason TEXT,
  SaveDate INTEGER,
  ReadState INTEGER
);

create table JoinCrowdHistories (
  ID INTEGER PRIMARY KEY,
  OwnerUserID INTEGER,
  CrowdID INTEGER,
  CrowdXml TEXT,
  CrowdAuthType INTEGER,
  RemoteUserID INTEGER,
  RemoteUserNickname TEXT,
  FromUserID INTEGER,
  ToUserID INTEGER,
  JoinState INTEGER,
  ApplyReason TEXT,
  RefuseReason TEXT,
  SaveDate INTEGER,
  ReadState INTEGER
);

create table Crowds (
  ID INTEGER PRIMARY KEY,
  OwnerUserID INTEGER,
  CrowdID INTEGER,
  MsgType INTEGER,
  SkipPicMsg INTEGER
);

create table Discussions (
  ID INTEGER PRIMARY KEY,
  OwnerUserID INTEGER,
  DiscussionID INTEGER,
  MsgType INTEGER,
  SkipPicMsg INTEGER
);

create table Users (
  ID INTEGER PRIMARY KEY,
  OwnerUserID INTEGER,
  UserID INTEGER,
  CloseChatAfterSend INTEGER
);

create table SMSDrafts (
  ID INTEGER PRIMARY KEY,
  OwnerUserID INTEGER,
  MsgContent TEXT,
  PhoneNumbers TEXT,
  SaveDate REAL
);

create table SMSHistories (
  ID INTEGER PRIMARY KEY,
  OwnerUserID INTEGER,
  PhoneNumbers TEXT,
  MsgDate REAL,
  MsgContent TEXT,
  Direction INTEGER,
  SendResult TEXT
);

create table SMSRecents (
  ID INTEGER PRIMARY KEY,
  OwnerUserID INTEGER,
  PhoneNumbers TEXT,
  HistoryID INTEGER
);

create table SipHistories (
  ID INTEGER PRIMARY KEY,
  OwnerUserID INTEGER,
  PhoneNumber TEXT,
  LastChatDate REAL,
  LastChatSec INTEGER,
  Connected INTEGER,
  Direction INTEGER
);

create table ConfSipCallHistories (
  ID INTEGER PRIMARY KEY,
  OwnerUserID INTEGER,
  PhoneNumber TEXT,
  DisplayName TEXT,
  SipH323CallType INTEGER,
  SaveDate REAL
);

create table SysNotices (
  ID INTEGER PRIMARY KEY,
  OwnerUserID INTEGER,
  NoticeID INTEGER,
  NoticeType INTEGER,
  NoticeTitle TEXT,
  NoticeURL TEXT,
  IssueTime INTEGER,
  SaveDate REAL
);

create table GroupFileTrans (
  ID INTEGER PRIMARY KEY,
  OwnerUserID INTEGER,
  GroupType INTEGER,
  GroupID INTEGER,
  GroupName TEXT,
  ToUserID INTEGER,
  ToUserNickname TEXT,
  FileID TEXT,
  FileName TEXT,
  FileBytes INTEGER,
  TransState INTEGER,
  SaveDate INTEGER
);
