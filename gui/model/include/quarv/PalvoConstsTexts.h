/*
 * Holds the texts as X-macros: each list applies the macro passed as X to a name and a literal, so
 * one entry serves every expansion. PalvoConsts.h passes a macro that turns X(Agree, "同意") into a
 * QString member Agree with that initial value. The literal goes through QStringLiteral, so it
 * must stay a plain string literal. A name may occur once per list, since a second would redeclare
 * the member, but two lists may share one, as Refuse does. Renaming an entry also changes its
 * language-file key, so an existing translation under the old name no longer applies.
 */
#pragma once

// The default texts of the string tables (PalvoConsts.h), one list per table
// in declaration order: X(Name, "Chinese default"). The English texts are in
// data/Languages/en_us/Palvo.lng under the table's class name.
//
// clang-format off

#define QUARV_APP_STR_TEXTS(X) \
  X(AddUsers, "添加用户") \
  X(Agree, "同意") \
  X(AllFile, "所有文件(*.*)|*.*") \
  X(AllFileFmt, "%s 文件(*.%s)|*.%s|所有文件(*.*)|*.*") \
  X(AppCopyright, "Copyright © 2026 Kovela 开发团队") \
  X(AppHomePageUrl, "https://palvo.example.com/") \
  X(AppSharingCannotAudioVideoSet, "您正在进行桌面协助，暂时不能进行语音视频设置。") \
  X(AppTitle, "Kovela") \
  X(AudioChattingCannotAudioVideoSet, "您正在进行语音聊天，暂时不能进行语音视频设置。") \
  X(AutoReplyFmt, "[自动回复]%s") \
  X(AutoReplyTitle, "自动回复") \
  X(BasicInfoTitle, "基本资料") \
  X(BrowseForFolder, "浏览文件夹") \
  X(Cancel, "取消") \
  X(CancelBtnCaption, "取消") \
  X(CannotAppSharingWhenMediaSettings, "您正在进行语音视频设置，暂时不能进行桌面协助。") \
  X(CannotAudioChatWhenMediaSettings, "您正在进行语音视频设置，暂时不能进行语音聊天。") \
  X(CannotSendCmdWhenOffline, "您已处于离线状态，无法发送该请求，请上线后再尝试。") \
  X(CannotSendEmptyFileFmt, "“%s”为空文件，无法发送，请重新选择。") \
  X(CannotSendFolderFmt, "“%s”为文件夹，无法发送，请重新选择。") \
  X(CannotShareEmptyFileFmt, "“%s”为空文件，无法共享，请重新选择。") \
  X(CannotVideoChatWhenMediaSettings, "您正在进行语音视频设置，暂时不能进行视频聊天。") \
  X(CloseBtnCaption, "关闭") \
  X(CommMaybeUsed, "打开云台失败：串口号可能已被其它摄像头使用，请检查摄像头的云台设置") \
  X(CrowdInfo, "群资料") \
  X(CrowdInfoMember, "群成员") \
  X(CrowdInfoSettings, "群设置") \
  X(Current, "当前") \
  X(CurrentFmt, "%s  (当前)") \
  X(DateHHMMSSFmt, "%d 小时 %d 分 %d 秒") \
  X(DateMMSSFmt, "%d 分 %d 秒") \
  X(DateSSFmt, "%d 秒") \
  X(DblClickViewPicture, "双击查看原图") \
  X(DirectoryMaybeDeletedFmt, "没有找到文件夹 %s，该文件夹可能已被删除或者被移动到其它位置。") \
  X(Disable, "禁用") \
  X(DiscussionMember, "讨论组成员") \
  X(Download, "下载") \
  X(EmailDetectTitle, "邮件感知") \
  X(FileMaybeDeletedFmt, "没有找到文件 %s，该文件可能已被删除或者被移动到其它位置。") \
  X(FileTransErrorFmt, "文件 %s 传输失败：%s(#%d)。") \
  X(FileTransMaxCountFmt, "最多可同时发送 %d 个文件。") \
  X(FileTransTitle, "文件传输") \
  X(FilterPlaceHolderText, "搜索") \
  X(FinishedBtnCaption, "完成") \
  X(ForwardFile, "转发") \
  X(FriendsMgrTitle, "联系人管理") \
  X(HelpUrl, "https://palvo.example.com/help/") \
  X(HotkeyTitle, "热键") \
  X(LoadingGUI, "正在初始化界面引擎 ......") \
  X(MediaTitle, "语音视频") \
  X(Menu, "菜单") \
  X(MsgConfirmDelFriendGroupFmt, "分组删除后，该分组中的好友将会自动移动到【我的好友】中，您确定要删除分组【%s】吗？") \
  X(MsgConfirmSaveSettings, "您已经对设置作了修改，是否保存？") \
  X(MsgHistoryMgrTitle, "消息管理器") \
  X(MsgPicCountTooManyFmt, "单条消息中的图片不能超过 %d 张。") \
  X(MsgReminderTitle, "消息提醒") \
  X(MsgUnkwnownPicFileFmt, "读取图片文件 %s 失败。") \
  X(NeedAccountToLogin, "请输入帐号后再登录。") \
  X(NetConnectTitle, "网络连接") \
  X(NextStepBtnCaption, "下一步") \
  X(NormalTitle, "常规") \
  X(Nothing, "(无)") \
  X(OKBtnCaption, "确定") \
  X(OnlineStatusTitle, "在线状态") \
  X(OpenAudioDeviceInFailure, "打开音频输入设备失败，请检查麦克风是否连接正常。") \
  X(OpenAudioDeviceOutFailure, "打开音频输出设备失败，请检查扬声器或耳机是否连接正常。") \
  X(OpenBtnCaption, "开启") \
  X(OpenCamCtrlFailure, "无法打开云台。") \
  X(OpenCameraFailurePleaseRetry, "打开摄像头失败，请检查摄像头后重试。") \
  X(OpenFile, "打开") \
  X(OpenFileDir, "打开文件夹") \
  X(PasswordString, "●") \
  X(Pause, "暂停") \
  X(PubGroupMember, "部门成员") \
  X(Recv, "接收") \
  X(RecvFile, "接收文件:") \
  X(RecvFileRequest, "收到文件请求") \
  X(Refuse, "拒绝") \
  X(RemainTimeFmt, "剩余时间:%.2d:%.2d:%.2d") \
  X(PathInvalidOrReadOnlyFmt, "目录名 %s 无效或者只读，请重新输入。") \
  X(Resume, "继续") \
  X(SaveAs, "另存为") \
  X(SavePictureDialogFilter, "JPEG Image File (*.jpg)|*.jpg|JPEG Image File (*.jpeg)|*.jpeg|Portable Network Graphics (*.png)|*.png|GIF Image (*.gif)|*.gif|Bitmaps (*.bmp)|*.bmp") \
  X(SaveText, "保存") \
  X(SecureTitle, "安全") \
  X(SendFile, "发送文件:") \
  X(SendFileRequest, "发送文件请求") \
  X(SendOffLineFile, "发送离线文件") \
  X(SoftUpdateTitle, "软件更新") \
  X(SoundTitle, "声音") \
  X(SpeedFmt, "速度:%s/S") \
  X(Tomorrow, "明天") \
  X(TransFileSuccessFmt, "文件 “%s”(%s)已成功上传至服务器，请通知您的好友及时下载。") \
  X(VideoChattingCannotAudioVideoSet, "您正在进行视频聊天，暂时不能进行语音视频设置。") \
  X(Yesterday, "昨天") \
  X(SetupDownloadedFmt, "新版本的安装文件已下载到：\r\n%s\r\n本程序不会自动运行下载的文件。请确认文件来源可靠后再手动安装。\r\n是否打开该文件所在的文件夹？") \

// The blank line above ends the previous list, whose last entry also carries a backslash; without
// it this #define would be spliced into that macro's body. A // comment between entries would
// swallow the rest of the list, because lines are joined before comments are removed. Texts
// starting with XXX take the person's name, while their You counterparts take no argument, so the
// two need different calls. DocSharingFileFilter holds label|pattern pairs, and its first pair
// names all extensions twice, in the label and in the pattern; a new file type goes into both and
// usually gets a pair of its own.
#define QUARV_CONF_STR_TEXTS(X) \
  X(AlreadyInThisConfFmt, "您已经在会议【%s】中。") \
  X(CanInviteDisabled, "主持人禁止邀请其他人，只有主持人可以使用此功能。") \
  X(CanInviteEnabled, "主持人允许邀请其他人，所有人都可以使用此功能。") \
  X(CanOperateDisabled, "主持人禁止标注，只有主持人和主讲人可以使用此功能。") \
  X(CanOperateEnabled, "主持人允许标注，所有人都可以使用此功能。") \
  X(ChairEnterConfFmt, "主持人 %s 进入会议.") \
  X(ChairExitConfFmt, "主持人 %s 退出会议.") \
  X(ConfirmEnterConfFmt, "您确定要加入【%s】会议吗？") \
  X(CreatePersonFmt, "创建人：%s") \
  X(DesktopAppName, "桌面") \
  X(DocSharingFileFilter, "All(*.doc;*.docx;*.ppt;*.pptx;*.pps;*.ppsx;*.xls;*.xlsx;*.pdf;*.txt;*.jpg;*.jpeg;*.png;*.gif;*.bmp)|*.doc;*.docx;*.ppt;*.pptx;*.pps;*.ppsx;*.xls;*.xlsx;*.pdf;*.txt;*.jpg;*.jpeg;*.png;*.gif;*.bmp|Word 文件(*.doc;*.docx)|*.doc;*.docx|PowerPoint 文件(*.ppt;*.pptx;*.pps;*.ppsx)|*.ppt;*.pptx;*.pps;*.ppsx|Excel 文件(*.xls;*.xlsx)|*.xls;*.xlsx|PDF 文件(*.pdf)|*.pdf|文本文件(*.txt)|*.txt|JPG 文件(*.jpg;*.jpeg)|*.jpg;*.jpeg|PNG 文件(*.png)|*.png|GIF 文件(*.gif)|*.gif|BMP 文件(*.bmp)|*.bmp") \
  X(JoinConfFailureFmt, "加入会议 %d 失败: %d。") \
  X(MeBePleaseLeaveConfFmt, "您已经被请出会议，原因: %s") \
  X(MsgCapturedCannotBeEmpty, "文件字节数为0，不能共享。") \
  X(MsgCapturedSucessFmt, "选定区域大小为:%d*%d\r\n您确定选定这个区域，并发送给大家吗?\r\n如果选择否，您可以重新选定区域！") \
  X(MsgCapturedTooSmallFmt, "选定区域大小为:%d*%d\r\n您确定选定这个区域，并发送给大家吗?\r\n如果选择否，您可以重新选定区域！\r\n选择区域太小，建议重新选择。") \
  X(MsgConfirmLeaveConf, "您确定要退出本次会议吗？") \
  X(MsgNeedConfSubject, "请输入会议主题。") \
  X(NeedExitConfToEnterNewConfFmt, "您已经在会议【%s】中，要加入新的会议，请先退出该会议。") \
  X(OtherProcessInConf, "其它进程正在会议中，请稍候再试。") \
  X(RecvJoinConfInviteFmt, "邀请您参加会议 %s 。") \
  X(RemoteControlCanceledFmt, "%s 的远程控制权已被取消") \
  X(RemoteControlGrantedFmt, "%s 获得了远程控制权") \
  X(UserUploadedFileFmt, "%s 上传了文件") \
  X(VoiceActivationDisabled, "主持人禁用语音激励") \
  X(VoiceActivationEnabled, "主持人启用语音激励") \
  X(XXXBecomeToConfChairFmt, "%s 现在成为主持人") \
  X(XXXControlPermissionApplyCanceledFmt, "%s 的主讲申请已被取消") \
  X(XXXControlPermissionGrantedFmt, "%s 现在成为主讲人，可以使用数据操作") \
  X(XXXControlPermissionReleasedFmt, "%s 的主讲权已被释放") \
  X(YouBecomeToConfChair, "您现在成为主持人") \
  X(YouControlPermissionApplyCanceled, "您的主讲申请已被取消") \
  X(YouControlPermissionGranted, "您现在成为主讲人，可以使用数据操作") \
  X(YouControlPermissionReleased, "您的主讲权已被释放") \

// Argument order follows each sentence and differs between similar texts:
// CrowdAdminXXXKickOutCrowdFmt takes the crowd, then the administrator, but
// DiscussionAdminXXXKickOutDiscussionFmt takes the person, then the discussion. Both are %s, so a
// swap still formats and merely reads wrong. Counts differ too: RequestJoinCrowdFmt takes two
// arguments, XXXApplyJoinCrowdFmt a third for the additional message. An XXX text and its
// YourFriend variant take the same arguments in the same order. RefuseReasonFmt wraps an already
// finished text and puts the reason on its own line. The 5M in ChatPicTooLarge is fixed wording,
// so a changed limit must be edited here and in the translations.
#define QUARV_IM_STR_TEXTS(X) \
  X(Accept, "同意") \
  X(Accepted, "已同意") \
  X(AcceptedAndJoinConf, "已同意并加入会议") \
  X(AcceptedRequestAndAddFriend, "已同意对方的请求并加为好友") \
  X(AcceptedRequestAndJoinCrowd, "已同意邀请并加入该群") \
  X(AcceptedUserRequestAndJoinCrowd, "已同意对方加入该群") \
  X(AddFriend, "加为好友") \
  X(AddGroupFmt, "%s - 添加分组") \
  X(AddPhoneFriend, "添加电话好友") \
  X(ApplyJoinCrowd, "申请加入该群") \
  X(AppShareMeAsHostReminderMsgFmt, "%s 请求远程连接到您的电脑并进行控制，请选择接受或拒绝该请求。") \
  X(AppShareMeAsViewReminderMsgFmt, "%s 邀请您连接至其计算机使用远程协助，请选择接受或拒绝该邀请。") \
  X(AudioChatRemoteCloseFmt, "对方挂断了语音会话，本次会话时长 %s。") \
  X(AudioChatRemoteRefuse, "对方拒绝了您的语音会话邀请。") \
  X(AudioChatSelfCancel, "您已经取消了语音会话邀请。") \
  X(AudioChatSelfCloseFmt, "您已经挂断了语音会话，本次会话时长 %s。") \
  X(AudioChatSelfRefuse, "您已经拒绝了对方的语音会话邀请。") \
  X(AutoPopupWnd, "自动弹出聊天窗口") \
  X(CanConfDisabledByAdmin, "您的多媒体会议权限已被管理员取消，如有疑问请和您的管理员联系。") \
  X(CanEmailDetectDisabledByAdmin, "您的邮件感知权限已被管理员取消，如有疑问请和您的管理员联系。") \
  X(CanFileCabDisabledByAdmin, "您的文件柜权限已被管理员取消，如有疑问请和您的管理员联系。") \
  X(CanLiveBroadcastDisabledByAdmin, "您的直播权限已被管理员取消，如有疑问请和您的管理员联系。") \
  X(CannotEnterConfWhenInAppSharing, "您正在进行桌面协助，暂时不能加入会议。") \
  X(CannotNewAppShareWhenInConf, "当前正在会议中，无法创建新的桌面共享。") \
  X(CannotsendDither, "您的好友不在线或隐身，因此您不能发送窗口抖动。") \
  X(CanSipDisabledByAdmin, "您的拨打电话权限已被管理员取消，如有疑问请和您的管理员联系。") \
  X(CanSMSDisabledByAdmin, "您的发送短信权限已被管理员取消，如有疑问请和您的管理员联系。") \
  X(CanVideoMixerDisabledByAdmin, "您的混合视频权限已被管理员取消，如有疑问请和您的管理员联系。") \
  X(CanVodDisabledByAdmin, "您的点播录制权限已被管理员取消，如有疑问请和您的管理员联系。") \
  X(ChatPicTooLarge, "发送消息中包含的图片大小超过 5M，请采用传送文件的方式发送。") \
  X(ChatTextTooLarge, "发送消息内容超长，请分条发送。") \
  X(ConfirmCloseAppShareChatFmt, "正在与 %s 远程协助，您确定要关闭吗？") \
  X(ConfirmCloseAudioChatFmt, "正在与 %s 语音通话，您确定要关闭吗？") \
  X(ConfirmCloseVideoChatFmt, "正在与 %s 视频会话，您确定要关闭吗？") \
  X(ConfirmDestroyCrowdFmt, "您真的要解散群 %s 吗？解散成功后，系统将解除您和群内所有成员的群友关系，请谨慎操作。") \
  X(ConfirmDestroyDiscussionFmt, "您真的要解散讨论组 %s 吗？") \
  X(ConfirmLeaveCrowdFmt, "您真的要退出群 %s 吗？(退群通知仅管理员可见)") \
  X(ConfirmLeaveDiscussionFmt, "您真的要退出讨论组 %s 吗？") \
  X(ConfTitleFmt, "会议 - %s") \
  X(CreateCrowdSucceedRequestFriendJoinCrowdFmt, "您已经成功创建群 %s，马上邀请您的好友加入吧。") \
  X(CrowdAdminAgreeJoinCrowdRequestFmt, "群 %s 的管理员 %s 已通过您的加群请求。") \
  X(CrowdAdminKickOutCrowdFmt, "%s 的管理员将您移出该群。") \
  X(CrowdAdminRefuseJoinCrowdRequestFmt, "群 %s 的管理员 %s 已拒绝了您的加群请求。") \
  X(CrowdAdminXXXKickOutCrowdFmt, "%s 的管理员 %s 将您移出该群。") \
  X(CrowdAlreadyDestoryFmt, "群 %s 已被解散。") \
  X(CrowdShareFileUploaded, "上传了文件") \
  X(DefFriendGroupName, "我的好友") \
  X(DeleteAccountInfoHint, "删除") \
  X(DestObjectButtonHintAudioChat, "发起语音通话") \
  X(DestObjectButtonHintEmail, "发送邮件") \
  X(DestObjectButtonHintJoinConf, "加入会议") \
  X(DestObjectButtonHintPhone, "拨打电话") \
  X(DestObjectButtonHintSMS, "发送短信") \
  X(DestObjectButtonHintTextChat, "发送即时消息") \
  X(DestObjectButtonHintVideoChat, "发起视频聊天") \
  X(DialPhoneDateFmt, "拨打时间：%s") \
  X(DiscussionAdminKickOutDiscussionFmt, "您已被移出讨论组 %s。") \
  X(DiscussionAdminXXXKickOutDiscussionFmt, "您已被 %s 移出讨论组 %s。") \
  X(DiscussionAlreadyDestoryFmt, "讨论组 %s 已被解散。") \
  X(DitherSendOk, "您发送了一个窗口抖动。") \
  X(EditMemoNamePrompt, "请输入备注姓名:") \
  X(EditMemoNameTitle, "修改备注姓名") \
  X(EmailFormatError, "电子邮箱格式有误，请重新输入。") \
  X(FileDownloadFailureFmt, "文件 %s 下载失败。") \
  X(FileTransErrorByMeOfflineFmt, "您已离线，“%s”(%s)传输失败。") \
  X(FileTransErrorByRemoteOfflineFmt, "对方已离线，“%s”(%s)传输失败。") \
  X(FileUploadFailureFmt, "文件 %s 上传失败。") \
  X(GroupNameCannotEmptyRepeatInput, "分组名称不能为空，请重新输入。") \
  X(InputNewDiscussionSubject, "请输入讨论组主题：") \
  X(InviteJoinConfFmt, "%s 邀请您加入会议 %s。") \
  X(LastCallPhoneDateFmt, "最后通话时间：%s  通话时长 %s") \
  X(MeAcceptandWaitForCreateAudioChat, "您已经接受了对方的语音会话请求，正在建立连接，请稍候......") \
  X(MeAcceptAndWaitForCreateVideoChat, "您已经接受了对方的视频会话请求，正在建立连接，请稍候......") \
  X(MeCancelFileTransFmt, "您取消了“%s”(%s)的传输。 ") \
  X(MeRefuseFileTransFmt, "您拒绝接收“%s”(%s)，文件传输失败。 ") \
  X(MessageBoxFmt, "%s - 消息盒子") \
  X(MobileFormatError, "手机格式有误，请重新输入。") \
  X(MobileNumberFmt, "手机：%s") \
  X(NoSearchMatchConditionCrowd, "没有找到符合搜索条件的群") \
  X(NoSearchMatchConditionUser, "没有找到符合搜索条件的用户") \
  X(OnlyOneAppShareSameTime, "同一时间只能进行一个桌面协助。") \
  X(PleaseInputNewGroupName, "请输入新组名:") \
  X(RecvAudioChatInvite, "向您发起语音会话邀请") \
  X(RecvDitherFmt, "%s 向您发送了一个窗口抖动。") \
  X(RecvFileOk, "文件接收成功。") \
  X(Refuse, "拒绝") \
  X(Refused, "已拒绝") \
  X(RefusedJoinConf, "已拒绝加入会议") \
  X(RefusedJoinCrowdRequest, "已拒绝加入该群") \
  X(RefusedRequestAddFriend, "已拒绝对方的好友请求") \
  X(RefusedUserJoinCrowdRequest, "已拒绝对方加入该群") \
  X(RefuseReasonFmt, "%s\r\n拒绝理由:\r\n%s") \
  X(RemoteAcceptAndWaitForCreateAudioChat, "对方已经接受了您的语音会话请求，正在建立连接，请稍候......") \
  X(RemoteCancleFileTransFmt, "对方取消了“%s”(%s)的发送。 ") \
  X(RemoteRefuseFileTransFmt, "对方拒绝接收“%s”(%s)，文件传输失败。 ") \
  X(RequesAddFriendFmt, "%s 请求加您为好友。") \
  X(RequestJoinCrowdFmt, "%s 申请加入群 %s。") \
  X(RequestSelfJoinCrowdFmt, "您申请加入群 %s。") \
  X(SendADither, "发送了一个抖动") \
  X(SendChatFailure, "消息发送失败。") \
  X(SendFileOkFmt, "“%s”(%s)发送成功。") \
  X(TaskbarFlash, "任务栏头像闪动") \
  X(TaskbarNoFlash, "任务栏头像闪动禁用") \
  X(TelephoneNumberFmt, "座机：%s") \
  X(Treated, "已处理") \
  X(UnableSendSameFile, "文件“%s”正在发送中，不能重复发送。") \
  X(Untreated, "未处理") \
  X(UserInfoNeedAuthTitle, "对方需要验证") \
  X(UserInfoPrivacyTitle, "对方资料不公开") \
  X(UserStatusAway, "离开") \
  X(UserStatusBuzy, "忙碌") \
  X(UserStatusHidden, "隐身") \
  X(UserStatusOffLine, "离线") \
  X(UserStatusOnLine, "我在线上") \
  X(UserStatusQuiet, "请勿打扰") \
  X(VideoChatReminderMsg, "向您发起视频会话邀请") \
  X(VideoChatRemoteCloseFmt, "对方终止了视频会话，本次会话时长 %s。") \
  X(VideoChatRemoteRefuse, "对方拒绝了您的视频会话邀请。") \
  X(VideoChatSelfCancel, "您已经取消了视频会话邀请。") \
  X(VideoChatSelfCloseFmt, "您已经中断了视频会话，本次会话时长 %s。") \
  X(VideoChatSelfRefuse, "您已经拒绝了对方的视频会话邀请。") \
  X(ViewCrowdInfo, "查看群资料") \
  X(ViewUserInfo, "查看个人资料") \
  X(WithoutContactUser, "暂时没有最近联系人") \
  X(XXXAlreadyAgreeYourJoinCrowdFmt, "%s 已同意加入群 %s。") \
  X(XXXApplyJoinCrowdFmt, "%s 申请加入群 %s\r\n附加信息:\r\n%s") \
  X(XXXJoinedCrowdFmt, "%s 已经加入群 %s") \
  X(XXXExitCrowdFmt, "%s 退出群 %s。") \
  X(XXXExitDiscussionFmt, "%s 退出讨论组 %s。") \
  X(XXXInviteYourJoinCrowdFmt, "%s 邀请您加入群 %s") \
  X(XXXRefuseYourJoinCrowdFmt, "%s 拒绝加入群 %s") \
  X(YouExitCrowdFmt, "您已经退出群 %s。") \
  X(YouExitDiscussionFmt, "您已经退出讨论组 %s。") \
  X(YourFriendAgreeYourJoinCrowdFmt, "您的好友 %s 已同意加入群 %s。") \
  X(YourFriendApplyJoinCrowdFmt, "您的好友 %s 申请加入群 %s\r\n附加信息:\r\n%s") \
  X(YourFriendExitCrowdFmt, "您的好友 %s 退出群 %s。") \
  X(YourFriendExitDiscussionFmt, "您的好友 %s 退出讨论组 %s。") \
  X(YourFriendInviteYourJoinCrowdFmt, "您的好友 %s 邀请您加入群 %s") \
  X(YourFriendRefuseYourJoinCrowdFmt, "您的好友 %s 拒绝加入群 %s。") \
  X(ConfirmSendDragDropFilesToUserFmt, "您确定要将拖拽过来的文件发送给 %s 吗？") \
  X(ConfirmSendDragDropFilesToPubGroupFmt, "您确定要将拖拽过来的文件发送给部门 %s 中所有的人吗？") \
  X(ConfirmSendClipboardFilesToUserFmt, "您确定要将剪贴板中的文件发送给 %s 吗？") \
  X(ConfirmSendClipboardFilesToPubGroupFmt, "您确定要将剪贴板中的文件发送给部门 %s 中所有的人吗？") \

// UserPersonalInfoFmt is the one format here and takes the user's name: "Li" gives "Li 的资料", while
// MyPersonalInfo is complete as it stands. Close has the same default as CloseBtnCaption of the
// general texts, but it is a separate entry in another table's section, so changing or translating
// one leaves the other as it was. The blank line after the last entry is part of the syntax here
// as well, because that entry ends with a backslash.
#define QUARV_CAPTION_STR_TEXTS(X) \
  X(Close, "关闭") \
  X(MyPersonalInfo, "我的资料") \
  X(Update, "更新") \
  X(UserPersonalInfoFmt, "%s 的资料") \

// In TextLengthFmt only the current length is an argument: 42 gives "信息长度：42/300". The 300 is part
// of the text, so a different maximum means editing this default and each translation of it, not
// just the code that counts. The last entry has no trailing backslash and so ends the macro
// itself; an entry appended after it needs a backslash added to the TextSendComplte line first, or
// the new line falls outside the list.
#define QUARV_SMS_STR_TEXTS(X) \
  X(CannotReply, "[请勿回复]") \
  X(CanReply, "[可直接回复]") \
  X(ContentCannotBeEmpty, "请输入短信内容。") \
  X(NeedRightsForSendText, "您没有发送短信的权限，请和管理员联系。") \
  X(TextLengthFmt, "信息长度：%d/300") \
  X(TextSendComplte, "信息发送完成。")

// clang-format on
